#include "ui/screen_fit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace sorvane {

namespace {

// `outer` moved to lie inside `available`; where it is larger, its top-left
// corner stays on the area (PlaceInside would cut it to the area's size).
QRect MovedInside(QRect outer, const QRect& available)
{
    outer.moveLeft(std::max(available.left(), std::min(outer.left(), available.right() + 1 - outer.width())));
    outer.moveTop(std::max(available.top(), std::min(outer.top(), available.bottom() + 1 - outer.height())));
    return outer;
}

}  // namespace

QRect PlaceInside(QRect wanted, const QRect& available)
{
    wanted.setSize(wanted.size().boundedTo(available.size()));
    return MovedInside(wanted, available);
}

QSize FitOnScreen(QSize wanted, QSize minimum, const QMargins& frame, const QRect& available)
{
    const QSize room = available.marginsRemoved(frame).size();
    return wanted.boundedTo(room).expandedTo(minimum);
}

QRect CentredOnScreen(QSize size, const QMargins& frame, const QRect& available)
{
    QRect outer(QPoint(), size.grownBy(frame));
    outer.moveCenter(available.center());
    return MovedInside(outer, available).marginsRemoved(frame);
}

namespace {

bool KnowsItsFrame(const QWidget* window)
{
    return window->isVisible() && window->windowHandle() && !window->windowHandle()->frameMargins().isNull();
}

// Before a window has been shown its frame can only be estimated. Once the
// desktop has framed it (it has been shown, and it is first activated), a
// window that was centred is centred again with its real frame, and any
// window whose frame sticks out of the available area is moved, and shrunk
// where it may be, to lie inside.
class FrameKeeper : public QObject {
public:
    explicit FrameKeeper(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

    // The window has just been centred with `frame` around it.
    void Centred(const QMargins& frame)
    {
        centredWith_ = frame;
        centring_ = true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_) {
            if (event->type() == QEvent::Show) {
                activated_ = false;
                QMetaObject::invokeMethod(this, [this] { Check(); }, Qt::QueuedConnection);
            } else if (event->type() == QEvent::WindowActivate && !activated_) {
                activated_ = true;
                Check();
                centring_ = false;
            }
        }
        return false;
    }

private:
    void Check()
    {
        const QScreen* screen = window_->screen();
        if (!screen || !KnowsItsFrame(window_) || window_->isMaximized() || window_->isFullScreen())
            return;
        const QRect available = screen->availableGeometry();
        const QMargins frame = window_->windowHandle()->frameMargins();
        const QSize size = FitOnScreen(window_->size(), window_->minimumSize(), frame, available);
        QRect outer;
        if (centring_ && frame != centredWith_) {
            outer = CentredOnScreen(size, frame, available).marginsAdded(frame);
            centredWith_ = frame;
        } else if (!available.contains(window_->geometry().marginsAdded(frame))) {
            outer = MovedInside(QRect(window_->geometry().marginsAdded(frame).topLeft(), size.grownBy(frame)),
                                available);
        } else {
            return;
        }
        if (size != window_->size())
            window_->resize(size);
        window_->move(outer.topLeft());
    }

    QWidget* window_;
    QMargins centredWith_;
    bool centring_ = false;
    bool activated_ = false;
};

}  // namespace

QMargins WindowFrame(const QWidget* window)
{
    if (KnowsItsFrame(window))
        return window->windowHandle()->frameMargins();
    // Windows of one type are framed alike; any framed window is a better
    // guess than none.
    for (bool sameType : {true, false}) {
        for (const QWidget* other : QApplication::topLevelWidgets()) {
            if (other != window && KnowsItsFrame(other) &&
                (!sameType || other->windowType() == window->windowType()))
                return other->windowHandle()->frameMargins();
        }
    }
    // Not known before the desktop has framed a window: a title bar as the
    // style draws one, and thin borders.
    const QStyle* style = window->style();
    const int border = std::max(1, style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window));
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return QMargins(border, title + border, border, border);
}

QSize FitOnScreen(const QWidget* window, QSize wanted, QSize minimum)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return wanted.expandedTo(minimum);
    return FitOnScreen(wanted, minimum, WindowFrame(window), screen->availableGeometry());
}

void CentreOnScreen(QWidget* window, QSize size)
{
    const QScreen* screen = window->screen();
    if (!screen) {
        window->resize(size);
        return;
    }
    const QRect available = screen->availableGeometry();
    const QMargins frame = WindowFrame(window);
    const QSize fitted = FitOnScreen(size, window->minimumSize().expandedTo(window->minimumSizeHint()), frame, available);
    const QRect client = CentredOnScreen(fitted, frame, available);
    window->resize(fitted);
    // A top-level window's position is that of its frame.
    window->move(client.marginsAdded(frame).topLeft());
    FrameKeeper* keeper = nullptr;
    for (QObject* child : window->children()) {
        if ((keeper = dynamic_cast<FrameKeeper*>(child)))
            break;
    }
    if (!keeper)
        keeper = new FrameKeeper(window);
    keeper->Centred(frame);
}

}  // namespace sorvane
