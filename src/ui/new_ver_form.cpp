/*
 * Runs the update notification window. The constructor builds the icon, title, link and close
 * button and places the window against the top-right corner of the primary screen. It then
 * connects three timers to the UpdateNotification logic's Appear, CountDownToClose and
 * TrackPointerOverLink. The logic calls back through the view methods to grow the window into
 * view, shrink and hide it, close it, highlight the link and open the address. An event filter on
 * the controls turns presses into window drags, Label2 releases into link opens, and lets only
 * left-button events reach the close button. fullGeometry_ keeps the window's full rectangle, so
 * the grow and shrink animations move between it and its centre point.
 */
#include "ui/new_ver_form.h"

#include "identity/identity.h"
#include "net/service_host.h"
#include "ui/ui_text.h"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace sorvane {
namespace {

constexpr int kClientWidth = 320;
constexpr int kScreenMargin = 5;  // from the top and right edges of the screen
constexpr int kClientHeight = 68;
constexpr int kImageSize = 60;
constexpr int kCloseSize = 22;
constexpr int kTextPixels = 11;
constexpr int kLabelPixels = 13;
// Length of one grow or one shrink.
constexpr int kAnimationMs = 100;
constexpr int kStartMs = 1;
// One countdown tick per second.
constexpr int kCloseTickMs = 1000;
// The pointer is checked ten times a second for the link highlight.
constexpr int kLinkPollMs = 100;

QTimer* NewTimer(const char* name, int interval, QObject* parent)
{
    auto* timer = new QTimer(parent);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(interval);
    return timer;
}

// A 1x1 rectangle at the centre of `rect`: where a grow starts and a shrink ends. For a 320x68
// rectangle at (1595, 5), QRect::center gives (1595 + 159, 5 + 33), so the point is (1754, 38).
QRect CentrePoint(const QRect& rect)
{
    return QRect(rect.center(), QSize(1, 1));
}

}  // namespace

// logic_ takes options_.productName and a countdown reference, so options_ and ownCountdown_ must
// be declared before logic_, as the header does. The countdown is the program's when one is given,
// otherwise this window's own, which starts at kCloseAfterSeconds.
TNewVer::TNewVer(const UpdateAnnouncement& announcement, Options options)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      options_(std::move(options)),
      logic_(*this, announcement, options_.productName, MakerHomePage(),
             options_.countdown ? *options_.countdown : ownCountdown_)
{
    setObjectName(QStringLiteral("NewVer"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(PixelFont(QStringLiteral("Tahoma"), kTextPixels));
    setCursor(Qt::ArrowCursor);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    // Unless a test supplied its own, the link highlight follows the real cursor.
    if (!options_.pointerPosition)
        options_.pointerPosition = [] { return QCursor::pos(); };
    CreateControls();
    Label2->setText(ToQString(logic_.LinkText()));
    // It never takes the focus from the user's work: a screen reader names it
    // as it appears.
    setAccessibleName(QStringLiteral("Update available"));
    // Copies the link text, so it must come after Label2's text is set.
    setAccessibleDescription(Label2->text());
    // With no primary screen the window keeps Qt's default position, and fullGeometry_ stays empty
    // until ShowGrowing sets it.
    if (const QScreen* primary = QApplication::primaryScreen())
        PlaceOn(primary->geometry());

    // The timers are children of the window and are deleted with it; the start timer's 1 ms lets
    // Appear run almost as soon as the event loop does.
    TimerStart = NewTimer("TimerStart", kStartMs, this);
    TimerClose = NewTimer("TimerClose", kCloseTickMs, this);
    TimerLink = NewTimer("TimerLink", kLinkPollMs, this);
    connect(TimerStart, &QTimer::timeout, this, &TNewVer::TimerStartTimer);
    connect(TimerClose, &QTimer::timeout, this, &TNewVer::TimerCloseTimer);
    connect(TimerLink, &QTimer::timeout, this, &TNewVer::TimerLinkTimer);
    // With startTimers false, tests call the TimerStartTimer, TimerCloseTimer and TimerLinkTimer
    // handlers themselves.
    if (options_.startTimers) {
        TimerStart->start();
        TimerClose->start();
        TimerLink->start();
    }
}

TNewVer::~TNewVer() = default;

void TNewVer::CreateControls()
{
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    whole->addWidget(Panel1);

    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(4, 4, 1, 1);
    row->setSpacing(3);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(kImageSize, kImageSize);
    Image1->setAlignment(Qt::AlignCenter);
    const QIcon appIcon = QApplication::windowIcon().isNull() ? ProgramIcon()
                                                              : QApplication::windowIcon();
    // A 48-pixel icon centred in the 60-pixel label leaves 6 pixels on each side.
    Image1->setPixmap(appIcon.pixmap(kImageSize - 12, kImageSize - 12));
    row->addWidget(Image1, 0, Qt::AlignTop);

    Panel2 = new QWidget(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* texts = new QVBoxLayout(Panel2);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    Label1 = new QLabel(QStringLiteral("UPDATE AVAILABLE"), Panel2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(PixelFont(QStringLiteral("Tahoma"), kLabelPixels, true));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setContentsMargins(3, 3, 3, 0);
    texts->addWidget(Label1);
    Label2 = new QLabel(Panel2);
    Label2->setObjectName(QStringLiteral("Label2"));
    // The version comes from the network: shown as it is, never as markup.
    Label2->setTextFormat(Qt::PlainText);
    QFont linkFont = PixelFont(QStringLiteral("Tahoma"), kLabelPixels);
    linkFont.setUnderline(true);
    Label2->setFont(linkFont);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setWordWrap(true);
    Label2->setCursor(Qt::PointingHandCursor);
    // Against the button-face background Qt would draw in the button-text
    // colour; the link uses the window-text colour and the highlight.
    Label2->setForegroundRole(QPalette::WindowText);
    texts->addWidget(Label2, 1);
    row->addWidget(Panel2, 1);

    Panel3 = new QWidget(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedWidth(kCloseSize);
    Button1 = new QToolButton(Panel3);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(0, 0, kCloseSize, kCloseSize);
    Button1->setIcon(QIcon(QStringLiteral(":/icons/close.svg")));
    Button1->setIconSize(QSize(12, 12));
    Button1->setCursor(Qt::PointingHandCursor);
    Button1->setFocusPolicy(Qt::NoFocus);
    Button1->setAutoRaise(true);
    connect(Button1, &QToolButton::clicked, this, [this] { logic_.Dismiss(); });
    row->addWidget(Panel3);

    // The controls a drag may start from. Panel2, Label2 and Button1 take
    // their presses themselves so that they do not travel on to a parent
    // that would start one.
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(Panel1), static_cast<QWidget*>(Image1),
                       static_cast<QWidget*>(Label1), Panel3, Panel2, static_cast<QWidget*>(Label2),
                       static_cast<QWidget*>(Button1)})
        w->installEventFilter(this);
    // ShowGrowing loosens this fixed size while it animates and restores it when the grow ends.
    setFixedSize(kClientWidth, kClientHeight);
}

void TNewVer::PlaceOn(const QRect& screen)
{
    // For a 1920-pixel-wide screen at the origin, the window goes to x = 1920 - 320 - 5 = 1595, y
    // = 5.
    move(screen.x() + screen.width() - kClientWidth - kScreenMargin, screen.y() + kScreenMargin);
    fullGeometry_ = geometry();
}

bool TNewVer::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                       type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick;
    if (!mouse)
        return QWidget::eventFilter(watched, event);
    // Label2 swallows every mouse event. The link opens only on a left release inside the label,
    // so a press that leaves the label before release opens nothing. A release also ends any drag.
    if (watched == Label2) {
        auto* mouseEvent = static_cast<QMouseEvent*>(event);
        if (type == QEvent::MouseButtonRelease && mouseEvent->button() == Qt::LeftButton &&
            Label2->rect().contains(mouseEvent->position().toPoint()))
            logic_.OpenLink();
        if (type == QEvent::MouseButtonRelease)
            dragging_ = false;
        return true;
    }
    if (watched == Button1) {
        // Only the left button clicks it; no button drags from it, and the
        // others must not travel on to Panel3, where they would.
        const auto* mouseEvent = static_cast<QMouseEvent*>(event);
        // A move carries no button(), so for moves the held buttons are checked instead.
        const bool left = type == QEvent::MouseMove ? mouseEvent->buttons().testFlag(Qt::LeftButton)
                                                    : mouseEvent->button() == Qt::LeftButton;
        // Left-button events go on to the button and are taken there; all others are dropped here.
        return !left;
    }
    // Presses on Panel2's empty space are swallowed so that they never reach Panel1 and start a
    // drag.
    if (watched == Panel2) {
        if (type == QEvent::MouseButtonRelease)
            dragging_ = false;
        return true;
    }
    // The window, Panel1, Image1, Label1 and Panel3 drag the window.
    return DragEvent(event);
}

// Any button except the right one starts a drag, and a double click does too. dx and dy hold the
// pointer's last global position. Each move shifts the window by the pointer's movement since
// then: a press at (100, 50) followed by a move to (110, 47) moves the window 10 right and 3 up.
// Every mouse event is consumed.
bool TNewVer::DragEvent(QEvent* event)
{
    auto* mouseEvent = static_cast<QMouseEvent*>(event);
    const QPoint at = mouseEvent->globalPosition().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (mouseEvent->button() != Qt::RightButton) {
            dragging_ = true;
            dx = at.x();
            dy = at.y();
        }
        return true;
    case QEvent::MouseMove:
        if (dragging_) {
            move(x() + at.x() - dx, y() + at.y() - dy);
            dx = at.x();
            dy = at.y();
        }
        return true;
    case QEvent::MouseButtonRelease:
        dragging_ = false;
        return true;
    default:
        return false;
    }
}

void TNewVer::StopStartTimer()
{
    TimerStart->stop();
}

void TNewVer::StopCloseTimer()
{
    TimerClose->stop();
}

void TNewVer::Animate(const QRect& from, const QRect& to, bool hideAtEnd)
{
    // Stops any running animation first, so that two animations never drive the geometry at once.
    if (animation_)
        animation_->stop();
    auto* animation = new QPropertyAnimation(this, "geometry", this);
    animation->setDuration(kAnimationMs);
    animation->setStartValue(from);
    animation->setEndValue(to);
    connect(animation, &QPropertyAnimation::finished, this, [this, hideAtEnd] {
        if (hideAtEnd) {
            hide();
            // Putting the full rectangle back leaves pos() at its top-left corner, and ShowGrowing
            // and HideShrinking build the next full rectangle from pos().
            setGeometry(fullGeometry_);
        }
    });
    animation_ = animation;
    // The animation deletes itself when it stops, and animation_, a QPointer, then reads null.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TNewVer::ShowGrowing()
{
    fullGeometry_ = QRect(pos(), QSize(kClientWidth, kClientHeight));
    // The fixed size would keep the window from going down to the 1x1 centre point.
    setMinimumSize(1, 1);
    setGeometry(CentrePoint(fullGeometry_));
    show();
    Animate(CentrePoint(fullGeometry_), fullGeometry_, false);
    // Connected after Animate, so it attaches to the new animation; it puts back the fixed size
    // that the grow loosened.
    connect(animation_, &QPropertyAnimation::finished, this, [this] { setFixedSize(kClientWidth, kClientHeight); });
}

void TNewVer::HideShrinking()
{
    // Does nothing when the window is already hidden, so no shrink starts from a hidden window.
    if (!isVisible())
        return;
    fullGeometry_ = QRect(pos(), QSize(kClientWidth, kClientHeight));
    setMinimumSize(1, 1);
    Animate(geometry(), CentrePoint(fullGeometry_), true);
}

void TNewVer::CloseWindow()
{
    // A shrink in progress hides the window when it ends.
    if (animation_ && animation_->endValue().toRect().width() == 1)
        return;
    close();
}

void TNewVer::ReturnFocusToMainWindow()
{
    // Does nothing when no main window was given or it has since been destroyed.
    if (options_.mainWindow)
        options_.mainWindow->activateWindow();
}

bool TNewVer::PointerOverLink() const
{
    // The global pointer position is mapped into Label2's coordinates before the test against its
    // rectangle.
    return Label2->rect().contains(Label2->mapFromGlobal(options_.pointerPosition()));
}

void TNewVer::SetLinkHighlighted(bool highlighted)
{
    QPalette colours = Label2->palette();
    // The colour comes from the application's palette for the label rather than the label's own,
    // so switching back restores the original window-text colour.
    const QPalette base = QApplication::palette(Label2);
    colours.setColor(QPalette::WindowText, base.color(highlighted ? QPalette::Highlight : QPalette::WindowText));
    Label2->setPalette(colours);
}

void TNewVer::OpenUrl(const std::u16string& url)
{
    // Without an openUrl callback the link does nothing.
    if (options_.openUrl)
        options_.openUrl(url);
}

}  // namespace sorvane
