#pragma once
// The main window's side of the update check: its check timer, the "Update
// Notifications" command and the notification it opens.
#include <string>

namespace sorvane {

// What the update notification window shows and where its link leads.
struct UpdateAnnouncement {
    std::u16string ReportedVersion;
    std::u16string DownloadURL;
};

// The main window's operations the check needs.
class UpdateCheckWindow {
public:
    virtual ~UpdateCheckWindow() = default;
    virtual void StopCheckTimer() = 0;
    virtual void EnableUpdateNotifications() = 0;
    virtual bool UpdateNotificationsChecked() const = 0;
    virtual void SetUpdateNotificationsChecked(bool checked) = 0;
    virtual void ShowUpdateNotification(const UpdateAnnouncement& announcement) = 0;
};

}  // namespace sorvane
