#pragma once
// The replace run: "Replace All Files" over the whole file list.
#include "engine/replace.h"
#include "window/file_list_view.h"
#include "window/prompts.h"
#include "window/replace_form.h"

#include <cstdint>
#include <string>

namespace sorvane {

// Everything a run takes from the window, read once when it starts.
struct RunInputs {
    std::u16string find;     // the raw Find text, before any variable is expanded
    std::u16string replace;  // the raw Replace text
    MatchOptions match;
    bool backup = false;
    bool dynamicVariables = false;
    std::u16string logFile;  // DataFolder + "log.txt"
    // A changed file is written with its own kind of line break (when all its
    // breaks are of one kind), and without a last one when it had none.
    bool keepLineEndings = false;
    // A preview: nothing is written, backed up or logged; each changed entry
    // is reported with the bytes a run would write.
    bool dryRun = false;
};

RunInputs ReadRunInputs(const ReplaceForm& form, std::u16string logFile);

// What a run did.
struct RunSummary {
    bool validationFailed = false;  // a warning stopped the run before any file
    bool wentThroughList = false;   // the run went through the list (to its end, or until stopped)
    bool stopped = false;           // the user stopped it between two entries
    std::uint64_t searched = 0;     // entries processed
    std::uint64_t changed = 0;      // ChangedFileCount (in a preview: files that would change)
    std::uint64_t failed = 0;       // entries reported with "Cannot open file: "
    bool syncFailed = false;        // the system could not make the changes durable
};

// The roles of the window that a run uses.
struct RunWindow {
    FileListView& list;
    Prompts& prompts;
    BusyPointer& pointer;
    RunView& view;
};

// "Replace All Files": with the hourglass pointer, checks the texts (and,
// in the regular-expression and whole-word modes, that the pattern
// compiles: it does not depend on the file), then replaces in every entry of
// the list in order: the entry is made current, its file read, replaced in,
// and written back (after a backup when asked) when it changed. A failure on
// one file is shown and the run goes on; the view may stop the run between
// two entries. An empty list does nothing. After the last entry, with
// `showResults`, the results dialog shows the counts and the first entry
// becomes current; the command line's press ends otherwise, which is its
// caller's to do.
RunSummary ReplaceAllFiles(const RunWindow& window, const RunInputs& inputs, bool showResults);

// How a run's summary reads in the results dialog.
RunOutcome OutcomeOf(const RunSummary& summary);

// `path` itself when no file of that name exists, otherwise the first of
// "<folder><name> (2)<ext>", "(3)", ... under which no file exists.
std::u16string UniqueFileName(const std::u16string& path);

}  // namespace sorvane
