#pragma once
// The life of the program around its main window: start-up, the command
// line, the replace run and the close line. Every front end drives one
// Application and implements the window's operations for it.
#include "engine/app_window.h"
#include "engine/run.h"

#include <string>
#include <vector>

namespace sorvane {

class Application {
public:
    explicit Application(AppWindow& window) : window_(window) {}

    // The main window's creation handler: identity values, caption, data
    // folder, start line, the dynamic-variables hint, in that order. A failing
    // step throws; the steps after it are skipped (the window still opens).
    void FormCreate();

    // The close handler: appends the close line. Throws when it cannot be written.
    void FormClose();

    // The one-shot command-line handler. `args` are the program's arguments
    // (without the program name). A list, find or replace file that cannot be
    // read throws Error; the remaining steps are skipped.
    void TimerParamTimer(const std::vector<std::u16string>& args);

    // "Replace All Files".
    RunSummary BitBtn1Click();

    const std::u16string& DataFolder() const { return dataFolder_; }
    std::u16string LogFile() const { return dataFolder_ + u"log.txt"; }
    bool ExecuteFromCommandLine() const { return executeFromCommandLine_; }
    // The summary of the last run (for the headless front end).
    const RunSummary& LastRun() const { return lastRun_; }

private:
    AppWindow& window_;
    std::u16string dataFolder_;
    bool executeFromCommandLine_ = false;
    RunSummary lastRun_;
};

// The text of a find-text or replace-text file: decoded by its mark (or in the
// ANSI code page), every line break (CR LF, CR or LF) made CR LF.
std::u16string ReadTextArgumentFile(const std::u16string& path);

// Every CR LF, lone CR and lone LF as CR LF.
std::u16string NormalizeLineBreaks(std::u16string_view text);

// True for "-execute" with the ASCII letters in any case.
bool IsExecuteSwitch(std::u16string_view argument);

}  // namespace sorvane
