#include "app/desktop_program.h"

#include "filelist/file_list.h"

namespace sorvane {
namespace {

// What the command line read goes to the window, also when reading stopped
// halfway: a list read before a find file that cannot be read stays shown.
void Show(AppWindow& window, CommandLineTexts& texts)
{
    for (std::u16string& path : texts.paths)
        AddPath(window, std::move(path));
    if (texts.find)
        window.SetFindText(*texts.find);
    if (texts.replace)
        window.SetReplaceText(*texts.replace);
}

}  // namespace

void DesktopProgram::HandleCommandLine(const std::vector<std::u16string>& args)
{
    CommandLineTexts texts;
    try {
        ReadCommandLine(texts, args);
    } catch (...) {
        Show(window_, texts);
        throw;
    }
    Show(window_, texts);
    if (!texts.execute)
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

void DesktopProgram::RunReplacement(RunEnded ended)
{
    const RunWindow runWindow{window_, window_, window_, window_};
    const bool fromCommandLine = executeFromCommandLine_;
    ReplaceAllFiles(runWindow, app_.WithProgramSettings(ReadRunInputs(window_)), !fromCommandLine, carry_,
                    [this, fromCommandLine, ended = std::move(ended)](const RunSummary& summary) {
                        // The user's close during the run closes the window once
                        // the run has stopped, whatever it ended with; the
                        // switch's run closes it only when the run went through
                        // the list, so that a warning stays readable.
                        if (window_.CloseAfterRun() || (summary.wentThroughList && fromCommandLine))
                            window_.CloseWindow();
                        if (ended)
                            ended(summary);
                    });
}

}  // namespace sorvane
