// A search that fills the advanced search window with every file of a large
// tree (a million by default), measured the way a user would feel it: how
// soon the first rows show, the longest time the window's thread was busy
// without handling events, the whole search, and the memory each row costs.
// Run with QT_QPA_PLATFORM=offscreen where there is no display:
//
//   search_window_bench TREE
//
// TREE is made by `search_bench --make-tree TREE 1000000` when missing. The
// second search runs with the list sorted, so every batch is merged into place.
#include "text/text.h"
#include "search/search_state.h"
#include "ui/advanced_search_form.h"
#include "ui/app_form.h"
#include "ui/form_widgets.h"
#include "ui/search_results_model.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace sorvane;

long ResidentKb()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

struct Measure {
    qint64 firstRowsMs = -1;
    qint64 longestStallMs = 0;
    qint64 totalMs = 0;
    int rows = 0;
    long memoryKb = 0;
};

Measure RunSearch(TAdvancedFileSearchForm& window)
{
    Measure measure;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    // A timer with no interval fires whenever the event loop is free, so the
    // gaps between its ticks are the times the thread was held.
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        measure.longestStallMs = std::max(measure.longestStallMs, sinceTick.elapsed());
        sinceTick.restart();
    });
    const QAbstractItemModel* model = window.ListView1->model();
    auto inserted = QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] {
        if (measure.firstRowsMs < 0)
            measure.firstRowsMs = clock.elapsed();
    });
    const long before = ResidentKb();
    clock.start();
    sinceTick.start();
    ticker.start();
    window.BitBtn2->click();
    while (window.BitBtn2->text() != QStringLiteral("Start"))
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    measure.totalMs = clock.elapsed();
    ticker.stop();
    QObject::disconnect(inserted);
    measure.rows = model->rowCount();
    measure.memoryKb = ResidentKb() - before;
    return measure;
}

void Print(const char* name, const Measure& m)
{
    std::printf("%-34s %9d %10lld %10lld %9lld %10.0f\n", name, m.rows, static_cast<long long>(m.firstRowsMs),
                static_cast<long long>(m.longestStallMs), static_cast<long long>(m.totalMs),
                m.rows > 0 ? m.memoryKb * 1024.0 / m.rows : 0.0);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TREE\n", argv[0]);
        return 2;
    }
    ProgramContext context;
    TAppForm form(context);
    auto* window = new TAdvancedFileSearchForm(form, context.searchFolder, &form);
    window->show();
    window->AddMyFolder(FromNativePath(argv[1]));
    QApplication::processEvents();

    std::printf("%-34s %9s %10s %10s %9s %10s\n", "search of the whole tree", "rows", "first ms", "stall ms",
                "total ms", "bytes/row");
    Print("unsorted", RunSearch(*window));
    window->ListView1ColumnClick(0);
    Print("sorted by name (merged per batch)", RunSearch(*window));
    return 0;
}
