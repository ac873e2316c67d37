#include "online/update_notification.h"

#include "online/update_reply.h"

#include <exception>

namespace sorvane {

UpdateNotification::UpdateNotification(UpdateNotificationView& view, UpdateAnnouncement announcement,
                                       std::u16string productName, std::u16string homePage,
                                       std::int64_t& countdown)
    : view_(view),
      announcement_(std::move(announcement)),
      productName_(std::move(productName)),
      homePage_(std::move(homePage)),
      countdown_(countdown)
{
}

std::u16string UpdateNotification::LinkText() const
{
    return u"Click to download " + productName_ + u" " + announcement_.ReportedVersion;
}

std::u16string UpdateNotification::LinkTarget() const
{
    // The address comes from the network: anything but a web address (a
    // local file, a script, a program) would let the service run things here.
    return IsWebAddress(announcement_.DownloadURL) ? announcement_.DownloadURL : homePage_;
}

void UpdateNotification::Appear()
{
    view_.StopStartTimer();
    view_.ShowGrowing();
    view_.ReturnFocusToMainWindow();
}

void UpdateNotification::CountDownToClose()
{
    --countdown_;
    if (countdown_ > 0)
        return;
    view_.StopCloseTimer();
    view_.HideShrinking();
    view_.CloseWindow();
}

void UpdateNotification::TrackPointerOverLink()
{
    view_.SetLinkHighlighted(view_.PointerOverLink());
}

void UpdateNotification::OpenLink()
{
    try {
        view_.OpenUrl(LinkTarget());
    } catch (const std::exception&) {
        // No browser or a shell error: nothing the user could act on here.
    }
    view_.CloseWindow();
}

void UpdateNotification::Dismiss()
{
    view_.CloseWindow();
}

}  // namespace sorvane
