#pragma once
// A window for tests: holds the texts, option boxes and file list, records
// every message and pointer change, and answers questions and dialogs from
// scripted values.
#include "window/app_window.h"
#include "filelist/file_list_store.h"

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::testing {

struct ShownMessage {
    std::u16string text;
    std::u16string caption;
    MessageIcon icon;
};

class FakeWindow : public ListBacked<AppWindow> {
public:
    std::u16string findText, replaceText;
    bool caseSensitive = false, wholeWord = false, useRegex = false, backup = false, dynamicVariables = false;

    std::vector<ShownMessage> messages;
    std::vector<PointerShape> pointers;
    std::vector<std::u16string> questions;        // texts of AskYesNo, in order
    std::deque<bool> answers;                     // scripted answers; No when empty
    std::vector<std::u16string> filesToAdd;       // ChooseFilesToAdd's result
    std::optional<std::u16string> listToLoad, listToSave;
    std::optional<std::u16string> clipboard = std::u16string();  // nullopt: cannot be opened
    std::vector<std::u16string> clipboardUrls;                   // the URL list it holds
    std::vector<std::ptrdiff_t> currentHistory;   // every SetCurrentFile
    std::optional<std::pair<std::uint64_t, std::uint64_t>> results;
    std::optional<RunOutcome> outcome;
    std::vector<std::array<std::uint64_t, 3>> progress;  // every ShowProgress: in hand, total, changed
    std::optional<std::size_t> stopBeforeEntry;         // StopRequested from this entry on
    std::size_t stopQuestions = 0;                      // StopRequested calls so far
    bool closeAfterRun = false;                         // the user closed the window during the run
    int closed = 0;
    std::function<void()> onPressReplace;

    std::u16string FindText() const override { return findText; }
    void SetFindText(const std::u16string& text) override { findText = text; }
    std::u16string ReplaceText() const override { return replaceText; }
    void SetReplaceText(const std::u16string& text) override { replaceText = text; }
    bool CaseSensitive() const override { return caseSensitive; }
    bool MatchWholeWord() const override { return wholeWord; }
    bool UseRegex() const override { return useRegex; }
    bool BackupFiles() const override { return backup; }
    bool DynamicVariables() const override { return dynamicVariables; }

    void SetCurrentFile(std::ptrdiff_t index) override;

    void SetPointer(PointerShape shape) override { pointers.push_back(shape); }
    void ShowMessage(const std::u16string& text, const std::u16string& caption, MessageIcon icon) override;
    bool AskYesNo(const std::u16string& caption, const std::u16string& text) override;
    std::vector<std::u16string> ChooseFilesToAdd() override { return filesToAdd; }
    std::optional<std::u16string> ChooseListToLoad() override { return listToLoad; }
    std::optional<std::u16string> ChooseListToSave() override { return listToSave; }
    std::u16string ClipboardText() override;
    void SetClipboardText(const std::u16string& text) override;
    std::vector<std::u16string> ClipboardUrls() override { return clipboardUrls; }
    void ShowResults(std::uint64_t searched, std::uint64_t changed, RunOutcome how) override
    {
        results = {searched, changed};
        outcome = how;
    }
    void ShowProgress(std::uint64_t inHand, std::uint64_t total, std::uint64_t changed) override
    {
        progress.push_back({inHand, total, changed});
    }
    bool StopRequested() override { return stopBeforeEntry && ++stopQuestions >= *stopBeforeEntry; }
    bool CloseAfterRun() override { return closeAfterRun; }
    void PressReplaceButton() override;
    void CloseWindow() override { ++closed; }

    // Paths of the list, in order.
    std::vector<std::u16string> Paths() const;
    // Colours of the list's entries, in order.
    std::vector<EntryColor> Colors() const;
    // Texts of the shown messages, in order.
    std::vector<std::u16string> MessageTexts() const;
};

}  // namespace sorvane::testing
