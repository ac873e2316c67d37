#pragma once
// The way back from a run: before a file's new content takes its name, the
// file it replaces is kept in a journal of the run, so that the whole run can
// be taken back later, file by file, and never over newer work.
//
// A user's journals live in one private folder (0700), one folder per run,
// named by its start time in UTC, to the microsecond ("20261214-204501-093817"):
//   run      the run's header: when, Find and Replace, key=value lines
//   entries  one line per file, appended before its commit (and a line more
//            when the commit failed), made durable with the run's last flush
//   k<N>     the original of entry N: a second name of the very file the
//            run replaced (same inode, bytes and metadata, no copy), or where
//            no such name can be made (another file system, a file rewritten
//            in place) a copy, within the run's copy budget.
#include "files/fd.h"
#include "files/fileio.h"
#include "files/rewrite.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// A fast checksum of a file's bytes (64-bit XXH3).
std::uint64_t ContentChecksum(std::string_view bytes);

// What a journal may hold, from the settings.
struct JournalLimits {
    std::uint64_t copyBudget = 1ull << 30;  // bytes copied for one run (and never over a tenth of the free space)
    std::size_t keepRuns = 20;              // runs kept, the newest
    std::uint64_t spaceBudget = 4ull << 30; // space all kept runs may hold; the oldest go first
};

// $XDG_STATE_HOME/ZANDREL/Sorvane/runs, or ~/.local/state/...; under the
// account's own home folder when the environment names a folder of another
// user's; empty when there is no home.
std::u16string DefaultJournalFolder();

// A file as a journal records it.
struct FileStamp {
    FileIdentity identity;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;  // both 0: not known
    std::uint32_t owner = 0, group = 0, mode = 0;
    std::uint64_t checksum = 0;
};

enum class KeptAs { Link, Copy, Nothing };

// One file of a run.
struct JournalRecord {
    std::size_t number = 0;
    std::string path;         // the file's path as the run was given it (the file system's bytes)
    FileIdentity folder;      // the folder the name was in
    FileStamp original;       // the file the run replaced
    FileStamp written;        // the file the run wrote
    std::string backup;       // the backup the run made, empty when none
    KeptAs kept = KeptAs::Nothing;
    std::string keptName;     // the original's name in the run's folder
    std::string notKeptWhy;   // for Nothing: why ("over the copy budget", ...)
    bool failed = false;      // the write-back did not happen: nothing to take back
};

// A run as its journal holds it.
struct JournaledRun {
    std::string id;
    std::int64_t started = 0;  // seconds since the epoch
    std::u16string find, replace;
    std::vector<JournalRecord> records;  // in the order the files were written (failed ones left out)
    std::uint64_t heldBytes = 0;         // space its kept files hold

    std::size_t Changed() const { return records.size(); }
    std::size_t CanTakeBack() const;
};

// Keeps the journal of one run. Never throws and never changes what the run
// does: whatever cannot be kept is said by NotKept(), and a journal that
// cannot be made at all keeps nothing (every file is then not kept). The
// run's folder is made with the first file kept.
class JournalWriter {
public:
    JournalWriter(std::u16string folder, JournalLimits limits, std::u16string find, std::u16string replace);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Before `rewrite` is committed over the locked file: keeps the
    // original and records both. `originalChecksum` is of the locked
    // version's bytes, the written ones of the new content. Returns the
    // record's number (0 when nothing could be recorded).
    std::size_t Keep(const FileLock& lock, const PendingRewrite& rewrite, const std::u16string& path,
                     std::uint64_t originalChecksum, std::uint64_t writtenSize, std::uint64_t writtenChecksum,
                     const std::u16string& backup);
    // After the commit of record `number` (a file put in place by rewriting
    // it, where a rename was refused, no longer has its original to keep).
    void Committed(std::size_t number, const PendingRewrite& rewrite);
    // The write-back of record `number` did not happen.
    void Failed(std::size_t number);
    // Makes the journal durable and applies the limits to every run kept.
    void Finish();

    // The run's id; empty while nothing was kept.
    const std::string& Id() const { return id_; }
    // The paths of the files changed that cannot be taken back.
    const std::vector<std::u16string>& NotKept() const { return notKept_; }

private:
    bool Open();
    void Append(const std::string& line);
    void NotKeptFor(JournalRecord& record, const std::u16string& path, std::string why);

    std::u16string folder_;
    std::string workingFolder_;  // relative paths are recorded from it
    JournalLimits limits_;
    std::u16string find_, replace_;
    bool tried_ = false;
    Fd root_, run_, entries_;
    std::string id_;
    std::size_t next_ = 1;
    std::uint64_t copied_ = 0;
    std::vector<std::u16string> notKept_;
    std::vector<std::pair<std::size_t, std::u16string>> linked_;  // records kept by a link, and their paths
    std::map<std::size_t, std::uint64_t> held_;  // space each kept original holds
};

// The runs of the journal folder, oldest first. Runs that cannot be read are
// left out.
std::vector<JournaledRun> ListJournaledRuns(const std::u16string& folder);

// The id of the newest run of the journal folder; empty when it has none.
std::string NewestJournaledRunId(const std::u16string& folder);

// The run `id` (the newest one when empty), read whole; none when there is
// no such run or it cannot be read.
std::optional<JournaledRun> ReadJournaledRun(const std::u16string& folder, const std::string& id);

// A run held against every other writer, undo and limit while this lives:
// its folder and its records, locked.
struct HeldRun {
    std::string id;
    Fd folder;   // opened with O_PATH
    Fd entries;  // locked; appended to
};

// None when another holds the run or it is gone.
std::optional<HeldRun> HoldJournaledRun(const std::u16string& folder, const std::string& id);

// The held run, read whole; none when it cannot be read.
std::optional<JournaledRun> ReadHeldRun(const HeldRun& run);

// Notes in a held run that its record `number` was put back: it is not
// taken back again.
void NotePutBack(const HeldRun& run, std::size_t number);

// Removes a run's journal (its kept files with it).
void DropJournaledRun(const std::u16string& folder, const std::string& id);

// Settles the runs whose writer was killed: what they kept of a file they
// never replaced goes, and their totals are written. A run does it as it starts.
void SettleUnfinishedRuns(const std::u16string& folder);

// Drops runs beyond the limits (the oldest first) and runs that hold nothing
// to take back.
// `ownHeld`: the space of a run the caller holds (and so passed over), which
// counts among the runs kept.
void ApplyJournalLimits(const std::u16string& folder, JournalLimits limits,
                        std::optional<std::uint64_t> ownHeld = std::nullopt);

// Why a file of a run was not put back.
enum class PutBackStatus {
    PutBack,
    AsItWas,  // the run never got to put its file in place (it was killed first): nothing to do
    ChangedSinceRun,
    Gone,
    NowALink,
    AnotherFile,
    NotKept,
    OriginalChanged,
    Failed
};

struct PutBackOutcome {
    PutBackStatus status = PutBackStatus::Failed;
    std::u16string reason;  // for the user: why it was left
    // For a preview: the file's bytes now and those it would get back.
    std::string nowBytes, originalBytes;
};

// Puts one file of a run back as it was before the run, when its name still
// leads (under the same link rules and locks as a run) to exactly what the
// run wrote; otherwise leaves it and says why. With `dryRun` nothing is
// changed and the outcome carries both contents.
PutBackOutcome PutBackFile(const HeldRun& run, const JournalRecord& record, bool dryRun, const WriteSetup& setup);

}  // namespace sorvane
