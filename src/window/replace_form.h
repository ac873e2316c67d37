#pragma once
// The main window's inputs to a replace run and the run's outcome.
#include <cstdint>
#include <string>

namespace sorvane {

// The Find and Replace texts and the five option boxes.
class ReplaceForm {
public:
    virtual ~ReplaceForm() = default;

    // Find text (Edit2) and Replace text (Edit3); lines joined with CR LF.
    virtual std::u16string FindText() const = 0;
    virtual void SetFindText(const std::u16string& text) = 0;
    virtual std::u16string ReplaceText() const = 0;
    virtual void SetReplaceText(const std::u16string& text) = 0;

    virtual bool CaseSensitive() const = 0;     // CheckBoxCS
    virtual bool MatchWholeWord() const = 0;    // CheckBoxMWW
    virtual bool UseRegex() const = 0;          // CheckBoxRegex
    virtual bool BackupFiles() const = 0;       // CheckBoxBU
    virtual bool DynamicVariables() const = 0;  // CheckBoxDV
    // Only the bytes that matched change; off, every changed line ends in CR LF.
    virtual bool KeepLineBreaks() const { return false; }
    // Each replacement takes its match's case shape when case is ignored.
    virtual bool PreserveCase() const { return false; }
};

// How a run that went through the list (or part of it) ended.
enum class RunOutcome {
    Finished,            // every entry was processed and none failed
    FinishedWithErrors,  // every entry was processed and some failed
    Stopped,             // the user stopped the run before its end
};

// What a run shows while it goes and how it ends.
class RunView {
public:
    virtual ~RunView() = default;

    // When an entry starts and once it is done: the entry in hand, counted
    // from 1, of `total`, and the files changed so far.
    virtual void ShowProgress(std::uint64_t inHand, std::uint64_t total, std::uint64_t changed) = 0;
    // Asked after each entry: true stops the run before the next entry. (A
    // front end that runs the engine elsewhere also stops it within an
    // entry: RunInputs::stopNow.)
    virtual bool StopRequested() = 0;

    // The results dialog (modal): entries searched and files changed, and how the run ended.
    virtual void ShowResults(std::uint64_t searched, std::uint64_t changed, RunOutcome outcome) = 0;
    // Asked once the run has ended: true when the user asked during the run
    // to close the window and to stop the run. The run then
    // shows no results, and the window is closed.
    virtual bool CloseAfterRun() { return false; }
};

}  // namespace sorvane
