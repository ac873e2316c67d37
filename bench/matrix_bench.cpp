// matrix_bench: what the about window's animation costs.
//
// 1. One step of the drop table alone, drawing into a sink that only counts.
// 2. One step drawn into the window's image, as the window draws it.
// 3. An open about window for a few seconds with its own 50 ms timer,
//    painted by Qt: the processor time the process used over that time.
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
// Usage: matrix_bench [seconds the window stays open, default 5]
#include "filelist/open_commands.h"
#include "identity/identity.h"
#include "files/fileio.h"
#include "ui/about_box.h"
#include "ui/matrix_image.h"
#include "ui/matrix_rain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace sorvane;

class CountingCanvas : public MatrixCanvas {
public:
    long cells = 0;
    void FillBlack(int, int, int, int) override { ++cells; }
    void DrawCharacter(int, int, char16_t, MatrixColor) override { ++cells; }
};

class NoShell : public ShellActions {
public:
    void OpenDocument(const std::u16string&) override {}
    void ShowInFileManager(const std::u16string&) override {}
    void OpenInTextEditor(const std::u16string&) override {}
};

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

template <class Step>
double MicrosecondsPerStep(int steps, Step step)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i)
        step();
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / steps;
}

// The about window's size: 55 columns, two drops each.
constexpr int kWidth = 446;
constexpr int kHeight = 374;

void BenchLogic()
{
    CountingCanvas canvas;
    SeededMatrixRandom random(1);
    MatrixState state;
    state.matrixChars = u"zan";
    MatrixRain rain(canvas, random, state);
    rain.StartMatrix(kWidth, kHeight);
    const int steps = 20000;
    const double us = MicrosecondsPerStep(steps, [&] { rain.MatrixStep(); });
    std::printf("step, counting sink:   %8.2f us  (%d drops, %.1f cells a step)\n", us, state.dropCount,
                static_cast<double>(canvas.cells) / steps);
}

void BenchImage(qreal ratio)
{
    MatrixImage canvas;
    canvas.Reset(QSize(kWidth, kHeight), ratio);
    SeededMatrixRandom random(1);
    MatrixState state;
    state.matrixChars = u"zan";
    MatrixRain rain(canvas, random, state);
    rain.StartMatrix(kWidth, kHeight);
    const double us = MicrosecondsPerStep(2000, [&] {
        canvas.BeginStep();
        rain.MatrixStep();
        canvas.EndStep();
    });
    std::printf("step, image at %.0fx:     %8.2f us\n", ratio, us);
}

void BenchOpenWindow(int seconds)
{
    NoShell shell;
    PopupMemory popups;
    AppIdentity identity;
    ReadAppIdentity(ExecutablePath(), identity);
    auto* box = new TAboutBox(identity, [](const std::u16string&) {}, shell, popups);
    box->show();
    QApplication::processEvents();

    const double cpuBefore = ProcessCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    const int framesBefore = box->Animation().frameCount;
    // exit() rather than quit(): quit() would close the window first.
    QTimer::singleShot(seconds * 1000, qApp, [] { QCoreApplication::exit(0); });
    QApplication::exec();
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    const double elapsed = wall.elapsed() / 1000.0;
    const int frames = box->Animation().frameCount - framesBefore;
    std::printf("open window, %d s:      %8.2f %% of one core  (%d steps, %.2f ms processor time a step)\n",
                seconds, 100.0 * cpu / elapsed, frames, frames ? 1000.0 * cpu / frames : 0.0);
    delete box;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    BenchLogic();
    BenchImage(1.0);
    BenchImage(2.0);
    BenchOpenWindow(seconds);
    return 0;
}
