#include "ui/popup_below_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <chrono>

namespace sorvane {
namespace {

constexpr std::uint32_t kReclickWindowMs = 100;
constexpr char kPopupComponentProperty[] = "sorvanePopupComponent";

std::uint32_t SystemTicks()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// Notes the button under a press that closes the menu by landing outside
// it. Desktops differ in whether that press reaches what it landed on; here
// it always reaches a button, once the menu has closed, so that the re-click
// guard sees it as described whatever the desktop does.
class OutsidePress : public QObject {
public:
    explicit OutsidePress(QMenu* menu) : menu_(menu) { menu_->installEventFilter(this); }
    ~OutsidePress() override
    {
        menu_->removeEventFilter(this);
        menu_->setAttribute(Qt::WA_NoMouseReplay, false);
    }

    QPointer<QAbstractButton> button;

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (menu_->geometry().contains(at))
            return false;
        button = qobject_cast<QAbstractButton*>(QApplication::widgetAt(at));
        // Qt would hand the press on by itself on some desktops; once is enough.
        if (button)
            menu_->setAttribute(Qt::WA_NoMouseReplay, true);
        return false;
    }

private:
    QMenu* menu_;
};

std::uint32_t Now(const PopupMemory& memory)
{
    return memory.ticks ? memory.ticks() : SystemTicks();
}

}  // namespace

void ShowPopupBelowButton(PopupMemory& memory, QWidget* button, QMenu* menu)
{
    if (button == memory.lastPopupButton && menu == memory.lastPopupMenu) {
        // Unsigned on purpose: the difference stays right when the counter wraps.
        const std::uint32_t elapsed = Now(memory) - memory.lastPopupTick;
        if (elapsed < kReclickWindowMs) {
            memory.lastPopupButton = nullptr;
            memory.lastPopupMenu = nullptr;
            return;
        }
    }
    menu->setProperty(kPopupComponentProperty, QVariant::fromValue(static_cast<QObject*>(button)));
    QPointer<QAbstractButton> pressed;
    {
        OutsidePress watch(menu);
        menu->exec(button->mapToGlobal(QPoint(0, button->height())));
        pressed = watch.button;
    }
    // Taken after the menu has closed: the click that closed it reaches the
    // button only now, and must find this tick.
    memory.lastPopupTick = Now(memory);
    memory.lastPopupButton = button;
    memory.lastPopupMenu = menu;
    if (pressed) {
        QTimer::singleShot(0, pressed, [pressed] {
            if (pressed && pressed->isEnabled() && pressed->isVisible())
                pressed->click();
        });
    }
}

QWidget* PopupComponent(const QMenu* menu)
{
    return qobject_cast<QWidget*>(menu->property(kPopupComponentProperty).value<QObject*>());
}

}  // namespace sorvane
