// The desktop program's run as its -execute switch starts it, apart from the
// program's start-up and the loading of the list into the window: a window
// given the command line without the switch is timed until its list is
// loaded, then one with the switch until it closes after its run; the run
// is the difference. Run with QT_QPA_PLATFORM=offscreen where there is no
// display. Prints seconds: the load, the whole, the run, and the processor
// time the run took (all threads).
//
//   desktop_run_bench LISTFILE FINDFILE REPLACEFILE
#include "text/text.h"
#include "ui/app_form.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <sys/resource.h>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Seconds of processor time the process used so far (user and system).
double ProcessorSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fputs("usage: desktop_run_bench LISTFILE FINDFILE REPLACEFILE\n", stderr);
        return 2;
    }
    std::vector<std::u16string> arguments;
    for (int i = 1; i < 4; ++i)
        arguments.push_back(sorvane::FromNativePath(argv[i]));
    std::size_t entries = 0;
    std::ifstream list(argv[1]);
    for (std::string line; std::getline(list, line);)
        entries += line.empty() ? 0 : 1;

    sorvane::ProgramContext context;
    QElapsedTimer clock;
    double load = 0;
    double loadCpu = 0;
    const double startCpu = ProcessorSeconds();
    {
        clock.start();
        sorvane::TAppForm form(context, arguments);
        form.FormCreate();
        form.show();
        while (form.FileCount() < entries && clock.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // What the window does with the loaded list before a run would start.
        QCoreApplication::processEvents();
        load = clock.nsecsElapsed() / 1e9;
        loadCpu = ProcessorSeconds() - startCpu;
        form.hide();
    }
    arguments.push_back(u"-execute");
    double whole = 0;
    double wholeCpu = 0;
    const double secondCpu = ProcessorSeconds();
    clock.restart();
    {
        sorvane::TAppForm form(context, arguments);
        form.FormCreate();
        form.show();
        QApplication::exec();  // until the window closes after its run
        whole = clock.nsecsElapsed() / 1e9;
        wholeCpu = ProcessorSeconds() - secondCpu;
    }
    std::printf("load %.4f\nwhole %.4f\nrun %.4f\nrun-cpu %.4f\n", load, whole, whole - load, wholeCpu - loadCpu);
    return 0;
}
