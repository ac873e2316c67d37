#pragma once
// The life of the program around its main window: start-up, the command
// line, the replace run and the close line. Every front end drives one
// Application and implements the window's operations for it.
#include "engine/run.h"
#include "platform/rewrite.h"
#include "window/app_window.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// What the headless front end's own switches change in a run.
struct RunMode {
    bool keepLineEndings = false;
    bool dryRun = false;  // and no start or close line in the log either
};

// Texts the command line gives in place of the files that would hold them;
// a text given here takes no argument's place.
struct GivenTexts {
    std::optional<std::u16string> list;  // the list file's content
    // The list's names end with a NUL character and are the file system's
    // bytes as they are (find -print0), not text lines.
    bool nullSeparated = false;
    std::optional<std::u16string> find;
    std::optional<std::u16string> replace;
};

// Names each ended by a NUL character; a last one without its NUL counts
// too, and no empty name follows the last NUL.
std::vector<std::u16string> SplitAtNul(std::u16string_view names);

class Application {
public:
    // A data folder given here is kept; otherwise start-up chooses one.
    explicit Application(AppWindow& window, std::u16string dataFolder = {})
        : window_(window), dataFolder_(std::move(dataFolder))
    {
    }

    // What the main window's creation does: identity values, caption, data
    // folder, start line, the dynamic-variables hint, in that order. A failing
    // step throws; the steps after it are skipped (the window still opens).
    void StartUp();

    // What the main window's closing does: appends the close line. Throws when
    // it cannot be written.
    void WriteCloseLine();

    // Handles the command line once. `args` are the program's arguments
    // (without the program name). A list, find or replace file that cannot be
    // read throws Error; the remaining steps are skipped.
    // Texts in `given` are used as they stand, except that the find and
    // replace texts go through the same line-break rules as their files.
    void HandleCommandLine(const std::vector<std::u16string>& args, const GivenTexts& given = {});

    // "Replace All Files": the run over the list with the hourglass pointer,
    // then the results dialog, or, when the command line pressed the button,
    // the window's close.
    RunSummary RunReplacement();

    const std::u16string& DataFolder() const { return dataFolder_; }
    std::u16string LogFile() const { return dataFolder_ + u"log.txt"; }
    bool ExecuteFromCommandLine() const { return executeFromCommandLine_; }
    // The summary of the last run (for the headless front end).
    const RunSummary& LastRun() const { return lastRun_; }
    void SetRunMode(const RunMode& mode) { mode_ = mode; }

private:
    // One message for the files a cut-short run left half written.
    void ReportRecovery(const RecoveryReport& report);

    AppWindow& window_;
    std::u16string dataFolder_;
    bool executeFromCommandLine_ = false;
    RunSummary lastRun_;
    RunMode mode_;
};

// The text of a find-text or replace-text file: decoded by its mark (or in the
// ANSI code page), every line break (CR LF, CR or LF) made CR LF.
std::u16string ReadTextArgumentFile(const std::u16string& path);

// True for "-execute" with the ASCII letters in any case.
bool IsExecuteSwitch(std::u16string_view argument);

}  // namespace sorvane
