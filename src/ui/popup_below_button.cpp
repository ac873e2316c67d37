#include "ui/popup_below_button.h"

#include <QMenu>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <chrono>

namespace sorvane {
namespace {

constexpr std::uint32_t kReclickWindowMs = 100;
constexpr char kPopupComponentProperty[] = "sorvanePopupComponent";

struct PopupMemory {
    // QPointer rather than raw pointers: a button created later at the
    // address of a destroyed one must not count as "the same button".
    QPointer<QWidget> lastPopupButton;
    QPointer<QMenu> lastPopupMenu;
    std::uint32_t lastPopupTick = 0;
    MillisecondTicks ticks;
};

PopupMemory& Memory()
{
    static PopupMemory memory;
    return memory;
}

std::uint32_t SystemTicks()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

std::uint32_t Now()
{
    PopupMemory& memory = Memory();
    return memory.ticks ? memory.ticks() : SystemTicks();
}

}  // namespace

void SetPopupTickSource(MillisecondTicks ticks)
{
    Memory().ticks = std::move(ticks);
}

void ShowPopupBelowButton(QWidget* button, QMenu* menu)
{
    PopupMemory& memory = Memory();
    if (button == memory.lastPopupButton && menu == memory.lastPopupMenu) {
        // Unsigned on purpose: the difference stays right when the counter wraps.
        const std::uint32_t elapsed = Now() - memory.lastPopupTick;
        if (elapsed < kReclickWindowMs) {
            memory.lastPopupButton = nullptr;
            memory.lastPopupMenu = nullptr;
            return;
        }
    }
    menu->setProperty(kPopupComponentProperty, QVariant::fromValue(static_cast<QObject*>(button)));
    menu->exec(button->mapToGlobal(QPoint(0, button->height())));
    // Taken after the menu has closed: the click that closed it reaches the
    // button only now, and must find this tick.
    memory.lastPopupTick = Now();
    memory.lastPopupButton = button;
    memory.lastPopupMenu = menu;
}

QWidget* PopupComponent(const QMenu* menu)
{
    return qobject_cast<QWidget*>(menu->property(kPopupComponentProperty).value<QObject*>());
}

}  // namespace sorvane
