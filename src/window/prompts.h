#pragma once
// What the logic asks of the user and shows the user: modal boxes, the
// program-wide pointer shape, file pickers and the clipboard. Each is its own
// small interface so that a caller (and its test fake) takes only what it uses.
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

enum class MessageIcon { None, Information, Warning, Error, Question };

// What only tells: start-up's warnings, which a window shows in a box and
// the command line writes to standard error.
class Messages {
public:
    virtual ~Messages() = default;

    // A modal message box with an OK button. MessageIcon::None with an empty
    // caption is the plain box captioned with the application title.
    virtual void ShowMessage(const std::u16string& text, const std::u16string& caption, MessageIcon icon) = 0;
};

class Prompts : public Messages {
public:
    // A modal Yes/No question; true only for Yes (No, Escape and the close box give false).
    virtual bool AskYesNo(const std::u16string& caption, const std::u16string& text) = 0;
};

enum class PointerShape { Default, Hourglass, AppStarting };

class BusyPointer {
public:
    virtual ~BusyPointer() = default;
    virtual void SetPointer(PointerShape shape) = 0;  // for the whole program
};

// Shows `shape` for its lifetime and the default pointer afterwards, also when
// the work in between throws.
class PointerScope {
public:
    PointerScope(BusyPointer& pointer, PointerShape shape) : pointer_(pointer) { pointer_.SetPointer(shape); }
    ~PointerScope() { pointer_.SetPointer(PointerShape::Default); }
    PointerScope(const PointerScope&) = delete;
    PointerScope& operator=(const PointerScope&) = delete;

private:
    BusyPointer& pointer_;
};

// Modal file dialogs. An empty result (or nullopt) means the user cancelled.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual std::vector<std::u16string> ChooseFilesToAdd() = 0;     // OpenDialog1
    virtual std::optional<std::u16string> ChooseListToLoad() = 0;   // OpenDialog2
    virtual std::optional<std::u16string> ChooseListToSave() = 0;   // SaveDialog2 (asks before overwriting)
};

// Unicode clipboard text.
class ClipboardAccess {
public:
    virtual ~ClipboardAccess() = default;
    // Throws Error with the system's reason when the clipboard cannot be opened.
    virtual std::u16string ClipboardText() = 0;
    virtual void SetClipboardText(const std::u16string& text) = 0;
    // The URL list the clipboard holds (what a file manager's Copy puts
    // there), each URL percent-encoded as it stands; empty when it holds none.
    virtual std::vector<std::u16string> ClipboardUrls() { return {}; }
};

}  // namespace sorvane
