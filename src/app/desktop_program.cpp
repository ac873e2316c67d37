#include "app/desktop_program.h"

namespace sorvane {

void DesktopProgram::HandleCommandLine(const std::vector<std::u16string>& args)
{
    const bool execute = ReadCommandLine(window_, window_, args);
    window_.ProcessPendingEvents();
    if (!execute)
        return;
    // The switch belongs to this press alone: once it has ended, by a run or
    // by a warning, later presses are the user's own.
    struct PressScope {
        bool& flag;
        ~PressScope() { flag = false; }
    } press{executeFromCommandLine_};
    executeFromCommandLine_ = true;
    window_.PressReplaceButton();
}

RunSummary DesktopProgram::RunReplacement()
{
    const RunWindow runWindow{window_, window_, window_, window_};
    const RunSummary summary =
        ReplaceAllFiles(runWindow, app_.RunInputsFrom(window_), !executeFromCommandLine_, carry_);
    // The user's close during the run closes the window once the run has
    // stopped, whatever it ended with; the switch's run closes it only when
    // the run went through the list, so that a warning stays readable.
    if (window_.CloseAfterRun() || (summary.wentThroughList && executeFromCommandLine_))
        window_.CloseWindow();
    return summary;
}

}  // namespace sorvane
