#pragma once
// Taking a run back: every file the run changed put back as it was, from the
// run's journal, unless newer work has taken its name since.
#include "files/rewrite.h"
#include "files/run_journal.h"

#include <string>
#include <vector>

namespace sorvane {

// One file of the run taken back.
struct UndoneFile {
    std::u16string path;
    PutBackStatus status = PutBackStatus::Failed;
    std::u16string reason;  // why it was left; empty when it was put back
    // A preview's file put back: its bytes now and those it would get back.
    std::string nowBytes, originalBytes;
};

struct UndoResult {
    // Why nothing was taken back ("No run to take back.", ...); empty when
    // the run was gone through.
    std::u16string warning;
    JournaledRun run;               // the run taken back (its records)
    std::vector<UndoneFile> files;  // the last written first
    std::size_t putBack = 0;        // in a preview: files that would be put back (or were never changed)
    std::size_t left = 0;
};

// Takes back the run `id` of the journal folder, or the newest one when `id`
// is empty. Files go back the last written first, so that a file the run
// wrote twice ends as it was before the first time. Each file put back
// writes a line in the log. Once gone through, the run's journal is dropped
// (not in a preview, which changes nothing).
UndoResult UndoRun(const std::u16string& journalFolder, const std::string& id, bool dryRun,
                   const std::u16string& logFile, const WriteSetup& setup);

// The log line of a file put back.
std::u16string PutBackLogLine(std::u16string_view path, const JournaledRun& run);

}  // namespace sorvane
