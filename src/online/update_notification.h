#pragma once
// What the update notification does, apart from how it is drawn: its texts,
// where it sits, when it appears and goes, what its link opens.
#include "online/checker.h"

#include <cstdint>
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

// Seconds left before the notification closes itself. Program-wide and never
// reset: a notification counts down from 11 once per run.
std::int64_t& CloseCountdown();

class UpdateNotification {
public:
    static constexpr int kMargin = 5;  // from the top and right edges of the screen
    static constexpr std::int64_t kCloseAfterSeconds = 11;

    // `countdown` is CloseCountdown() in the program; tests give their own.
    UpdateNotification(UpdateNotificationView& view, UpdateAnnouncement announcement, std::u16string productName,
                       std::u16string homePage, std::int64_t& countdown = CloseCountdown());

    // The window's left edge on a screen `screenWidth` wide (its top is kMargin).
    static int Left(int screenWidth, int clientWidth) { return screenWidth - clientWidth - kMargin; }

    // "Click to download <product> <version>", shown as plain text.
    std::u16string LinkText() const;
    // The download address when it is a web address, the maker's home page otherwise.
    std::u16string LinkTarget() const;

    void Appear();
    void CountDownToClose();
    void TrackPointerOverLink();
    void OpenLink();
    void Dismiss();

private:
    UpdateNotificationView& view_;
    UpdateAnnouncement announcement_;
    std::u16string productName_;
    std::u16string homePage_;
    std::int64_t& countdown_;
};

}  // namespace sorvane
