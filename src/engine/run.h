#pragma once
// The replace run: the Find and Replace texts over a list of files, in order.
// The engine drives it and pushes what became of every entry into a sink,
// which may stop it between two entries; it returns the counts. How an
// outcome is shown (a box, a line on standard error, a patch, JSON) is the
// front end's: the engine knows no window.
#include "engine/replace.h"
#include "files/rewrite.h"
#include "files/run_journal.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// Everything a run takes, read once when it starts.
struct RunInputs {
    std::u16string find;     // the raw Find text, before any variable is expanded
    std::u16string replace;  // the raw Replace text
    MatchOptions match;
    bool backup = false;
    bool dynamicVariables = false;
    std::u16string logFile;  // DataFolder + "log.txt"
    // A changed file keeps every byte that no match touched (its line breaks
    // of every kind, a missing last one, bytes that are no text): only the
    // matches' bytes are replaced, and a line break a replacement brings is
    // written as the file's own kind. UTF-7 is written whole, with the
    // file's one kind of break. Otherwise every line ends in CR LF.
    bool keepLineEndings = false;
    // A preview: nothing is written, backed up or logged; each changed entry
    // is reported with the bytes a run would write.
    bool dryRun = false;
    // How files are written back (the recovery folder), and the longest text
    // a replacement may make: the program's, not the user's choice.
    WriteSetup files;
    std::size_t maxResultUnits = SIZE_MAX;
    // Set by the front end, from any thread, to end the run at once: the
    // entry in hand is given up unless its file is already being put in
    // place (the file stays exactly as it was, its backup and log line go,
    // and it is not reported), and no entry follows. Null: the run stops
    // only between two entries, when the sink asks.
    const std::atomic<bool>* stopNow = nullptr;
    // Where the run keeps the way back (the files it replaces, see
    // JournalWriter), and within what; empty: no journal. Never in a preview.
    std::u16string journalFolder;
    JournalLimits journalLimits;
};

// What became of one entry of a run.
enum class EntryStatus { Changed, Unchanged, Failed };

// One entry's outcome. The views are valid for the call that receives it.
struct EntryOutcome {
    std::size_t index = 0;  // in the list the run was given
    std::u16string_view path;
    EntryStatus status = EntryStatus::Unchanged;
    std::string_view encoding;  // the file's encoding by name; empty when it was not read
    // A failed entry: why, in the system's (or the engine's) words; and the
    // backup that could not be made when that was the failure (the file is
    // then as it was), empty otherwise.
    std::u16string_view reason;
    std::u16string_view backup;
    // A preview's changed entry: the file's bytes, the bytes a run would
    // write, and whether ASCII is written as ASCII in its encoding.
    std::string_view oldBytes;
    std::string_view newBytes;
    bool asciiCompatible = false;
};

// Where a run pushes what it does. Every call comes from the thread that runs it.
class RunSink {
public:
    virtual ~RunSink() = default;

    // The inputs passed their checks; `total` entries follow.
    virtual void RunStarted(std::size_t /*total*/) {}
    // The entry is about to be read and replaced in.
    virtual void EntryStarted(std::size_t /*index*/, std::u16string_view /*path*/) {}
    // What became of the entry. False stops the run before the next entry
    // (never inside one); after the last entry the answer changes nothing.
    virtual bool EntryDone(const EntryOutcome& outcome) = 0;
};

// What a run did.
struct RunSummary {
    // Why the run stopped before any file ("Find text can't be blank!", ...);
    // empty when it did not.
    std::u16string warning;
    bool wentThroughList = false;   // the run went through the list (to its end, or until stopped)
    bool stopped = false;           // the sink or stopNow stopped it before its end
    std::uint64_t searched = 0;     // entries processed (not one given up)
    std::uint64_t changed = 0;      // ChangedFileCount (in a preview: files that would change)
    std::uint64_t failed = 0;       // entries that failed
    // The system could not make the changes durable; `syncError` says why.
    bool syncFailed = false;
    std::u16string syncError;
    // The run's journal, when it kept one: its id, and the files changed
    // that it cannot take back.
    std::string journalId;
    std::vector<std::u16string> notKept;

    bool ValidationFailed() const { return !warning.empty(); }
};

// The run over `paths`. An empty list does nothing. Otherwise the texts are
// checked (and, in the regular-expression and whole-word modes, that the
// pattern compiles: it does not depend on the file); a check that fails is
// the summary's warning and no file is touched. Then every entry in order:
// its file read, replaced in, and written back (after a backup when asked)
// when it changed. A failure on one file is its entry's outcome and the run
// goes on.
RunSummary RunOverList(const std::vector<std::u16string>& paths, const RunInputs& inputs, RunSink& sink);

// `path` itself when no file of that name exists, otherwise the first of
// "<folder><name> (2)<ext>", "(3)", ... under which no file exists.
std::u16string UniqueFileName(const std::u16string& path);

}  // namespace sorvane
