#pragma once
// What the update notification does, apart from how it is drawn: its texts,
// when it appears and goes, what its link opens.
#include "window/update_check_window.h"
#include "window/update_notification_view.h"

#include <cstdint>
#include <string>

namespace sorvane {

class UpdateNotification {
public:
    static constexpr std::int64_t kCloseAfterSeconds = 11;

    // `countdown`: the seconds left before the notification closes itself,
    // the program's and never reset: a notification counts down from 11 once
    // per run.
    UpdateNotification(UpdateNotificationView& view, UpdateAnnouncement announcement, std::u16string productName,
                       std::u16string homePage, std::int64_t& countdown);

    // "Click to download <product> <version>", shown as plain text.
    std::u16string LinkText() const;
    // The download address when it is a web address, the maker's home page otherwise.
    std::u16string LinkTarget() const;

    // The start timer's one tick: shows the window and hands the keyboard back.
    void Appear();
    // Each second: closes the window once the countdown reaches zero.
    void CountDownToClose();
    // Each tenth of a second: the link is highlighted while the pointer is over it.
    void TrackPointerOverLink();
    // A click on the link: opens its target (a failure is ignored), then closes.
    void OpenLink();
    // The close button.
    void Dismiss();

private:
    UpdateNotificationView& view_;
    UpdateAnnouncement announcement_;
    std::u16string productName_;
    std::u16string homePage_;
    std::int64_t& countdown_;
};

}  // namespace sorvane
