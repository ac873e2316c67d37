#pragma once
// The run's choices that the settings file keeps between runs, besides the
// update check's: the desktop's "Keep Line Breaks" and "Preserve Case" (File
// menu), which the command line takes as its defaults too. Each is off
// unless the file holds 1 for it: a run without Keep Line Breaks writes
// every changed file's lines with CR LF, and one without Preserve Case puts
// the Replace text in as typed.
#include "files/run_journal.h"

#include <string>

namespace sorvane {

// The per-user settings file of this program.
std::u16string ProgramSettingsFile();

struct RunDefaults {
    bool keepLineBreaks = false;
    bool preserveCase = false;
};

// Both choices, read at once; each off when the file does not say 1, and
// when it cannot be read.
RunDefaults ReadRunDefaults(const std::u16string& settingsFile);
// The way back from runs: whether runs keep a journal (KeepUndo, on unless
// the file holds 0) and its limits (UndoCopyBudgetMiB, UndoKeepRuns,
// UndoSpaceMiB; a value that is not a positive number keeps the default).
struct UndoSettings {
    bool keep = true;
    JournalLimits limits;
};
UndoSettings ReadUndoSettings(const std::u16string& settingsFile);

// Throw Error when the file cannot be written.
void WriteKeepLineBreaks(const std::u16string& settingsFile, bool keep);
void WritePreserveCase(const std::u16string& settingsFile, bool preserve);

}  // namespace sorvane
