#pragma once
// The update notification window's operations: its two timers, how it
// appears and goes, and its link.
#include <string>

namespace sorvane {

// The notification window's operations.
class UpdateNotificationView {
public:
    virtual ~UpdateNotificationView() = default;
    virtual void StopStartTimer() = 0;
    virtual void StopCloseTimer() = 0;
    // Grows from its centre to full size over 100 ms and stays visible.
    virtual void ShowGrowing() = 0;
    // Shrinks to its centre over 100 ms; nothing when it is hidden already.
    virtual void HideShrinking() = 0;
    // Hides the window; it stays in existence for the rest of the run.
    virtual void CloseWindow() = 0;
    // Gives the keyboard back to the main window; a failure is ignored.
    virtual void ReturnFocusToMainWindow() = 0;
    virtual bool PointerOverLink() const = 0;
    virtual void SetLinkHighlighted(bool highlighted) = 0;
    // Hands the address to the desktop; a failure is ignored.
    virtual void OpenUrl(const std::u16string& url) = 0;
};

}  // namespace sorvane
