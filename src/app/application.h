#pragma once
// The life of the program: start-up, the command line's list and texts, and
// the close line. Both front ends drive one Application; what the desktop's
// main window does with a run is in desktop_program.h, what the command line
// does in cli/main.cpp.
#include "app/program_context.h"
#include "files/rewrite.h"
#include "engine/run.h"
#include "text/ansi_codepage.h"
#include "window/prompts.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// What the command line's own switches change in the program's life.
struct RunMode {
    bool dryRun = false;  // a preview writes no start or close line in the log either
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
    // Start-up's warnings go to `messages`.
    Application(Messages& messages, ProgramContext& context, std::u16string dataFolder = {})
        : messages_(messages), context_(context), dataFolder_(std::move(dataFolder))
    {
    }

    // What the main window's creation does: identity values (into the
    // context, whose title is the window's caption), data folder (the
    // context's recovery folder in it), recovery of cut-short rewrites, start
    // line, in that order. A failing step throws; the steps after it are
    // skipped (the window still opens).
    void StartUp();

    // What the main window's closing does: appends the close line. Throws when
    // it cannot be written.
    void WriteCloseLine();

    const std::u16string& DataFolder() const { return dataFolder_; }
    // Empty, which names no file, when start-up could trust no folder with it.
    std::u16string LogFile() const { return noDataFolder_ ? std::u16string() : dataFolder_ + u"log.txt"; }
    void SetRunMode(const RunMode& mode) { mode_ = mode; }
    // A run's texts and options with the program's log, write-back and limits.
    RunInputs WithProgramSettings(RunInputs inputs) const;
    const ProgramContext& Context() const { return context_; }
    ProgramContext& Context() { return context_; }

private:
    // One message for the files a cut-short run left half written.
    void ReportRecovery(const RecoveryReport& report);

    Messages& messages_;
    ProgramContext& context_;
    std::u16string dataFolder_;
    bool noDataFolder_ = false;
    RunMode mode_;
};

// What the command line names: the list's paths and the two texts.
struct CommandLineTexts {
    std::vector<std::u16string> paths;  // in the list's order, each once
    std::optional<std::u16string> find, replace;
    // The argument after them is the -execute switch (with a list given);
    // what a front end does then is its own.
    bool execute = false;
};

// Reads the command line once. `args` are the program's arguments (without
// the program name): the list file, whose every line is a path, then the
// Find and the Replace text's files. A list, find or replace file that cannot
// be read throws Error; `into` then holds what was read before it. Texts in
// `given` are used as they stand and take no argument's place, except that
// the find and replace texts go through the same line-break rules as their
// files. Files without a byte-order mark are read in `ansi`.
void ReadCommandLine(CommandLineTexts& into, const std::vector<std::u16string>& args, const GivenTexts& given = {},
                     AnsiCodePage ansi = AnsiCodePage::Default());

// The text of a find-text or replace-text file: decoded by its mark (or in the
// ANSI code page), every line break (CR LF, CR or LF) made CR LF.
std::u16string ReadTextArgumentFile(const std::u16string& path, AnsiCodePage ansi = AnsiCodePage::Default());

// True for "-execute" with the ASCII letters in any case.
bool IsExecuteSwitch(std::u16string_view argument);

}  // namespace sorvane
