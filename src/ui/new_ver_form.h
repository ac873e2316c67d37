#pragma once
// TNewVer, the update notification: a small frameless window in the top-right
// corner that names the new version, links to its download and closes itself.
// What it does lives in UpdateNotification; this is its window.
#include "online/update_notification.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QPropertyAnimation;
class QTimer;
class QToolButton;

namespace sorvane {

class TNewVer : public QWidget, public UpdateNotificationView {
    Q_OBJECT
public:
    struct Options {
        // The main window, which gets the keyboard back once this one shows.
        QPointer<QWidget> mainWindow;
        // Hands an address to the desktop's browser.
        std::function<void(const std::u16string&)> openUrl;
        // Where the pointer is on the screen; tests put their own in.
        std::function<QPoint()> pointerPosition;
        // Tests drive the handlers themselves instead of the timers.
        bool startTimers = true;
        // The product the link names.
        std::u16string productName;
        // Seconds left before a notification closes itself: the program's,
        // kept across notifications; the window's own when not given.
        std::int64_t* countdown = nullptr;
    };

    TNewVer(const UpdateAnnouncement& announcement, Options options);
    ~TNewVer() override;

    // Puts the window against the top-right corner of a screen with this geometry.
    void PlaceOn(const QRect& screen);
    bool Dragging() const { return dragging_; }

    void TimerStartTimer() { logic_.Appear(); }
    void TimerCloseTimer() { logic_.CountDownToClose(); }
    void TimerLinkTimer() { logic_.TrackPointerOverLink(); }

    // UpdateNotificationView
    void StopStartTimer() override;
    void StopCloseTimer() override;
    void ShowGrowing() override;
    void HideShrinking() override;
    void CloseWindow() override;
    void ReturnFocusToMainWindow() override;
    bool PointerOverLink() const override;
    void SetLinkHighlighted(bool highlighted) override;
    void OpenUrl(const std::u16string& url) override;

    QFrame* Panel1;
    QLabel* Image1;
    QWidget* Panel2;
    QLabel* Label1;
    QLabel* Label2;
    QWidget* Panel3;
    QToolButton* Button1;
    QTimer* TimerStart;
    QTimer* TimerClose;
    QTimer* TimerLink;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    bool DragEvent(QEvent* event);
    void Animate(const QRect& from, const QRect& to, bool hideAtEnd);

    Options options_;
    std::int64_t ownCountdown_ = UpdateNotification::kCloseAfterSeconds;
    UpdateNotification logic_;
    QPointer<QPropertyAnimation> animation_;
    QRect fullGeometry_;
    bool dragging_ = false;
    int dx = 0;
    int dy = 0;
};

}  // namespace sorvane
