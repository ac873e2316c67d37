// How long the main window's file list takes to take in, scroll through and
// drop a million entries (run with QT_QPA_PLATFORM=offscreen where there is
// no display). Prints seconds per step.
#include "ui/app_form.h"
#include "ui/file_list_box.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <string>

// Times the main window's file list as it takes in, shows, scrolls through and removes a million
// entries, and prints seconds for each step. The list widget is found by its object name. Each
// step restarts the same clock, so the steps are timed one after another and no time is counted
// twice.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    sorvane::ProgramContext context;
    sorvane::TAppForm form(context);
    form.show();
    auto* list = form.findChild<sorvane::FileListBox*>(QStringLiteral("ListBox1"));
    constexpr std::size_t kCount = 1000000;

    QElapsedTimer clock;
    clock.start();
    for (std::size_t i = 0; i < kCount; ++i) {
        std::u16string path = u"/data/archive/file-";
        // The digits of i are ASCII, so each widens to one UTF-16 unit: for i = 42 the path is
        // "/data/archive/file-42".
        for (char c : std::to_string(i))
            path.push_back(static_cast<char16_t>(c));
        form.AppendFile({std::move(path), sorvane::EntryColor::Black});
    }
    const double append = clock.nsecsElapsed() / 1e9;

    clock.restart();
    // Handles events until the view's model reports all kCount rows; this loop has no time limit.
    while (list->model()->rowCount() != static_cast<int>(kCount))
        QApplication::processEvents();
    const double shown = clock.nsecsElapsed() / 1e9;

    clock.restart();
    list->scrollToBottom();
    form.SetCurrentFile(static_cast<std::ptrdiff_t>(kCount / 2));
    // repaint() draws right away rather than queueing the update, so the painting falls inside the
    // timed step.
    list->viewport()->repaint();
    form.SetCurrentFile(static_cast<std::ptrdiff_t>(kCount - 1));
    list->viewport()->repaint();
    const double scroll = clock.nsecsElapsed() / 1e9;

    clock.restart();
    list->selectAll();
    form.RemoveSelectedFiles();
    const double remove = clock.nsecsElapsed() / 1e9;

    std::printf("%-44s %10s\n", "one million entries in the main window", "s");
    std::printf("%-44s %10.3f\n", "append (AppendFile per entry)", append);
    std::printf("%-44s %10.3f\n", "rows announced to the view", shown);
    std::printf("%-44s %10.3f\n", "scroll to the end, move the current entry", scroll);
    std::printf("%-44s %10.3f\n", "select all and remove", remove);
    return 0;
}
