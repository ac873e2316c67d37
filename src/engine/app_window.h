#pragma once
// The operations the main window offers to the logic. Start-up, the command
// line, the replace run and the file-list commands reach a front end only
// through this interface; the Qt window, the headless front end and the test
// fakes implement it. Every call comes from the thread that owns the window.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// RGB colour of an entry's text, decided once when the entry is added.
enum class EntryColor : std::uint32_t { Black = 0x000000, Red = 0xFF0000 };

struct FileListEntry {
    std::u16string path;  // exactly as it was added: never trimmed or normalised
    EntryColor textColor = EntryColor::Black;

    bool operator==(const FileListEntry&) const = default;
};

enum class PointerShape { Default, Hourglass, AppStarting };

enum class MessageIcon { None, Information, Warning, Error, Question };

class AppWindow {
public:
    virtual ~AppWindow() = default;

    // Find text (Edit2) and Replace text (Edit3); lines joined with CR LF.
    virtual std::u16string FindText() const = 0;
    virtual void SetFindText(const std::u16string& text) = 0;
    virtual std::u16string ReplaceText() const = 0;
    virtual void SetReplaceText(const std::u16string& text) = 0;

    // The five option boxes.
    virtual bool CaseSensitive() const = 0;     // CheckBoxCS
    virtual bool MatchWholeWord() const = 0;    // CheckBoxMWW
    virtual bool UseRegex() const = 0;          // CheckBoxRegex
    virtual bool BackupFiles() const = 0;       // CheckBoxBU
    virtual bool DynamicVariables() const = 0;  // CheckBoxDV

    // The file list (ListBox1). Indexes count from 0; the current entry is -1 when there is none.
    virtual std::size_t FileCount() const = 0;
    virtual FileListEntry FileEntry(std::size_t index) const = 0;
    virtual bool FileListContains(const std::u16string& path) const = 0;  // exact, case-sensitive
    virtual void AppendFile(const FileListEntry& entry) = 0;
    virtual std::vector<std::size_t> SelectedFiles() const = 0;  // ascending
    virtual void RemoveSelectedFiles() = 0;
    virtual void RemoveAllFiles() = 0;
    virtual std::ptrdiff_t CurrentFile() const = 0;
    virtual void SetCurrentFile(std::ptrdiff_t index) = 0;

    // Pointer shape for the whole program.
    virtual void SetPointer(PointerShape shape) = 0;

    // A modal message box with an OK button. MessageIcon::None with an empty
    // caption is the plain box captioned with the application title.
    virtual void ShowMessage(const std::u16string& text, const std::u16string& caption, MessageIcon icon) = 0;
    // A modal Yes/No question; true only for Yes (No, Escape and the close box give false).
    virtual bool AskYesNo(const std::u16string& caption, const std::u16string& text) = 0;

    // Modal file dialogs. An empty result (or nullopt) means the user cancelled.
    virtual std::vector<std::u16string> ChooseFilesToAdd() = 0;     // OpenDialog1
    virtual std::optional<std::u16string> ChooseListToLoad() = 0;   // OpenDialog2
    virtual std::optional<std::u16string> ChooseListToSave() = 0;   // SaveDialog2 (asks before overwriting)

    // Unicode clipboard text; throw Error with the system's reason when the clipboard cannot be opened.
    virtual std::u16string ClipboardText() = 0;
    virtual void SetClipboardText(const std::u16string& text) = 0;

    // The results dialog (modal), given the two counts of a run.
    virtual void ShowResults(std::uint64_t searched, std::uint64_t changed) = 0;

    virtual void ProcessPendingEvents() = 0;
    virtual void PressReplaceButton() = 0;  // as if BitBtn1 were clicked
    virtual void SetCaption(const std::u16string& caption) = 0;
    virtual void SetDynamicVariablesHint(const std::u16string& hint) = 0;
    virtual void CloseWindow() = 0;  // runs the close handler, then the program ends
};

}  // namespace sorvane
