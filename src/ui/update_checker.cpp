#include "ui/update_checker.h"

#include "ui/new_ver_form.h"
#include "ui/ui_text.h"

#include <QAction>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <future>

namespace sorvane {
namespace {

constexpr int kCheckerIntervalMs = 1000;

}  // namespace

void QtImportantNotice::ShowImportantNotice(const std::u16string& text, const std::atomic<bool>& cancel)
{
    // The promise travels with the queued call: if the call is dropped or the
    // box destroyed unanswered, the promise breaks and the wait ends.
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    {
        const std::lock_guard lock(mutex_);
        if (!parent_)
            return;
        QWidget* parent = parent_;
        QMetaObject::invokeMethod(
            parent,
            [parent, text, closed] {
                auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("IMPORTANT"), WithQtLineBreaks(text),
                                            QMessageBox::Ok, parent);
                // The notice comes from the network: never rich text.
                box->setTextFormat(Qt::PlainText);
                box->setWindowModality(Qt::NonModal);
                box->setAttribute(Qt::WA_DeleteOnClose);
                QObject::connect(box, &QMessageBox::finished, box, [closed] { closed->set_value(); });
                box->show();
            },
            Qt::QueuedConnection);
    }
    closed.reset();
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        if (cancel.load())
            return;
    }
}

void QtImportantNotice::Detach()
{
    const std::lock_guard lock(mutex_);
    parent_ = nullptr;
}

UpdateChecker::UpdateChecker(QWidget* window, QAction* updateNotifications, UrlOpener openUrl,
                             const ProgramContext& context)
    : QObject(window),
      context_(context),
      window_(window),
      updateNotifications_(updateNotifications),
      openUrl_(std::move(openUrl)),
      notice_(std::make_shared<QtImportantNotice>(window))
{
    controller_ = std::make_unique<UpdateCheckController>(
        *this, [this, notice = notice_] { return DefaultCheckEnvironment(context_.identity, context_.files, context_.certificateAuthorities, notice); });
    TimerChecker = new QTimer(window);
    TimerChecker->setObjectName(QStringLiteral("TimerChecker"));
    TimerChecker->setInterval(kCheckerIntervalMs);
    connect(TimerChecker, &QTimer::timeout, this, &UpdateChecker::TimerCheckerTimer);
    TimerChecker->start();
}

UpdateChecker::~UpdateChecker()
{
    // The worker may outlive the window: it must find no window to show a
    // notice in and no transfer worth finishing.
    notice_->Detach();
    controller_.reset();
}

void UpdateChecker::TimerCheckerTimer()
{
    controller_->Tick();
}

void UpdateChecker::UpdateNotifications1Click()
{
    {
        // The logic decides from the mark as it was before the click.
        const QSignalBlocker blocker(updateNotifications_);
        updateNotifications_->setChecked(!updateNotifications_->isChecked());
    }
    controller_->ToggleUpdateNotifications();
}

void UpdateChecker::StopCheckTimer()
{
    TimerChecker->stop();
}

void UpdateChecker::EnableUpdateNotifications()
{
    updateNotifications_->setEnabled(true);
}

bool UpdateChecker::UpdateNotificationsChecked() const
{
    return updateNotifications_->isChecked();
}

void UpdateChecker::SetUpdateNotificationsChecked(bool checked)
{
    const QSignalBlocker blocker(updateNotifications_);
    updateNotifications_->setChecked(checked);
}

void UpdateChecker::ShowUpdateNotification(const UpdateAnnouncement& announcement)
{
    if (notification_)
        return;  // at most one per run
    TNewVer::Options options;
    options.mainWindow = window_;
    options.openUrl = openUrl_;
    options.productName = context_.identity.ProductName;
    options.countdown = &closeCountdown_;
    notification_ = std::make_unique<TNewVer>(announcement, options);
}

}  // namespace sorvane
