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
};

// Where a finished run reports.
class RunView {
public:
    virtual ~RunView() = default;
    // The results dialog (modal), given the two counts of a run.
    virtual void ShowResults(std::uint64_t searched, std::uint64_t changed) = 0;
};

}  // namespace sorvane
