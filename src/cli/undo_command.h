#pragma once
// sorvane-cli --list-runs and --undo: the runs a user can take back, and
// taking one back.
#include "files/rewrite.h"

#include <cstdio>
#include <string>

namespace sorvane {

// The runs of the journal folder, the newest first: a table, or a JSON line
// for each. Returns the exit status.
int ListRunsCommand(const std::u16string& journalFolder, bool json, std::FILE* out);

struct UndoCommandOptions {
    std::string id;  // empty: the newest run
    bool dryRun = false;
    bool json = false;
};

// Takes a run back (or, in a preview, prints the patch that would). Files
// left are said on `err` with their reasons (or as JSON lines on `out`).
// Returns 0 when every file went back, 1 when some were left, 2 when there
// was no such run.
int UndoCommand(const std::u16string& journalFolder, const UndoCommandOptions& options,
                const std::u16string& logFile, const WriteSetup& setup, std::FILE* out, std::FILE* err);

}  // namespace sorvane
