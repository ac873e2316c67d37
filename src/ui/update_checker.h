#pragma once
// The main window's side of the update check, kept out of the window's own
// files: the TimerChecker timer, the "Update Notifications" command, the
// notification window and the "IMPORTANT" box the worker asks for.
#include "app/program_context.h"
#include "online/checker.h"
#include "online/update_notification.h"
#include "window/important_notice_view.h"

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

class QAction;
class QTimer;
class QWidget;

namespace sorvane {

class TNewVer;

// Shows the worker's notice on the user-interface thread and lets the worker
// wait for it. The box is not modal: the main window stays usable. The worker
// holds this object; Detach() (called before the window goes) makes any later
// or pending notice return at once.
class QtImportantNotice : public ImportantNoticeView {
public:
    explicit QtImportantNotice(QWidget* parent) : parent_(parent) {}
    void ShowImportantNotice(const std::u16string& text, const std::atomic<bool>& cancel) override;
    void Detach();

private:
    std::mutex mutex_;
    QWidget* parent_;  // guarded by mutex_; null once detached
};

class UpdateChecker : public QObject, public UpdateCheckWindow {
    Q_OBJECT
public:
    using UrlOpener = std::function<void(const std::u16string&)>;

    // Creates TimerChecker (1000 ms) on `window` and starts it.
    // `context` is the program's; it outlives the checker.
    UpdateChecker(QWidget* window, QAction* updateNotifications, UrlOpener openUrl, const ProgramContext& context);
    ~UpdateChecker() override;

    void TimerCheckerTimer();
    // Runs after the checkable item has already flipped its mark.
    void UpdateNotifications1Click();

    // UpdateCheckWindow
    void StopCheckTimer() override;
    void EnableUpdateNotifications() override;
    bool UpdateNotificationsChecked() const override;
    void SetUpdateNotificationsChecked(bool checked) override;
    void ShowUpdateNotification(const UpdateAnnouncement& announcement) override;

    QTimer* TimerChecker;
    TNewVer* Notification() const { return notification_.get(); }
    const UpdateCheckState& State() const { return controller_->State(); }

private:
    const ProgramContext& context_;
    // Seconds left before the notification closes itself, kept for the run.
    std::int64_t closeCountdown_ = UpdateNotification::kCloseAfterSeconds;
    QWidget* window_;
    QAction* updateNotifications_;
    UrlOpener openUrl_;
    std::shared_ptr<QtImportantNotice> notice_;
    std::unique_ptr<TNewVer> notification_;
    std::unique_ptr<UpdateCheckController> controller_;
};

}  // namespace sorvane
