#pragma once
// The window's operations without a window: texts and option boxes come from
// the command line, every message box becomes one line on standard error.
#include "cli/progress_line.h"
#include "window/app_window.h"
#include "filelist/file_list_store.h"

#include <cstdio>
#include <functional>

#include <unistd.h>

namespace sorvane {

struct HeadlessOptions {
    bool caseSensitive = false;
    bool wholeWord = false;
    bool useRegex = false;
    bool backup = false;
    bool dynamicVariables = false;
    // How a run reports (the run itself takes its mode from the Application).
    bool dryRun = false;    // a unified diff of what would change on standard output, the counts on standard error
    bool json = false;      // one JSON line for every entry, then the counts as one
    bool quiet = false;     // no message for each failed entry
    bool progress = false;  // a progress line on standard error (a terminal)
};

class HeadlessWindow : public ListBacked<AppWindow> {
public:
    explicit HeadlessWindow(const HeadlessOptions& options)
        : options_(options), progress_(stderr, options.progress)
    {
    }

    std::function<void()> onPressReplace;
    // Asked between two entries of a run: true ends the run there.
    std::function<bool()> stopRequested;
    bool closed() const { return closed_; }

    bool StopRequested() override { return stopRequested && stopRequested(); }

    std::u16string FindText() const override { return find_; }
    void SetFindText(const std::u16string& text) override { find_ = text; }
    std::u16string ReplaceText() const override { return replace_; }
    void SetReplaceText(const std::u16string& text) override { replace_ = text; }
    bool CaseSensitive() const override { return options_.caseSensitive; }
    bool MatchWholeWord() const override { return options_.wholeWord; }
    bool UseRegex() const override { return options_.useRegex; }
    bool BackupFiles() const override { return options_.backup; }
    bool DynamicVariables() const override { return options_.dynamicVariables; }

    void SetPointer(PointerShape) override {}
    void ShowMessage(const std::u16string& text, const std::u16string& caption, MessageIcon icon) override;
    // Nothing asks questions without a window; the answer would be "not Yes".
    bool AskYesNo(const std::u16string&, const std::u16string&) override { return false; }
    std::vector<std::u16string> ChooseFilesToAdd() override { return {}; }
    std::optional<std::u16string> ChooseListToLoad() override { return std::nullopt; }
    std::optional<std::u16string> ChooseListToSave() override { return std::nullopt; }
    std::u16string ClipboardText() override;
    void SetClipboardText(const std::u16string& text) override;
    void ShowResults(std::uint64_t searched, std::uint64_t changed, RunOutcome outcome) override;
    void ReportEntry(const EntryReport& report) override;
    void ShowProgress(std::uint64_t done, std::uint64_t total, std::uint64_t changed) override;
    void ProcessPendingEvents() override {}
    void PressReplaceButton() override;
    void SetCaption(const std::u16string&) override {}
    void SetDynamicVariablesHint(const std::u16string&) override {}
    void CloseWindow() override { closed_ = true; }

private:
    HeadlessOptions options_;
    ProgressLine progress_;
    bool stdoutIsTerminal_ = ::isatty(STDOUT_FILENO) == 1;
    std::u16string lastPath_;  // the entry last reported, for the progress line
    std::u16string find_, replace_;
    bool closed_ = false;
};

// Writes a UTF-16 text and a line break to a stream of the terminal.
void PrintLine(std::FILE* stream, const std::u16string& text);

// Flushes standard output and gives the reason the first write to it
// failed (a full disk, say); 0 when everything was written.
int StandardOutputError();

}  // namespace sorvane
