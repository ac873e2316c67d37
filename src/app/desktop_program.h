#pragma once
// What the desktop program does around its main window's "Replace All
// Files": the press the -execute switch makes, and the run with its results
// dialog, or, after the switch's press, the window's close.
#include "app/application.h"
#include "app/window_run.h"
#include "window/app_window.h"

#include <string>
#include <vector>

namespace sorvane {

class DesktopProgram {
public:
    DesktopProgram(AppWindow& window, const Application& app) : window_(window), app_(app) {}

    // Handles the command line once (see ReadCommandLine): shows the list and
    // the texts it names, and with the -execute switch presses the window's
    // "Replace All Files".
    void HandleCommandLine(const std::vector<std::u16string>& args);

    // "Replace All Files": the run over the list with the hourglass pointer,
    // then the results dialog, or, when the command line pressed the button
    // or the user closed the window during the run, the window's close; then
    // `ended`, when given, hears the summary. The run may still go on when
    // this returns (see SetRunCarrier).
    void RunReplacement(RunEnded ended = {});

    bool ExecuteFromCommandLine() const { return executeFromCommandLine_; }
    // How the window's runs are carried out; on the calling thread unless set.
    void SetRunCarrier(RunCarrier carry) { carry_ = std::move(carry); }

private:
    AppWindow& window_;
    const Application& app_;
    bool executeFromCommandLine_ = false;
    RunCarrier carry_ = CarryHere;
};

}  // namespace sorvane
