#pragma once
// A popup menu shown under the button that opens it, with a memory of the
// last such popup so that the click that closes a menu does not open it
// again. The memory is one for the program: the main window owns it and hands
// it to every window it opens that has a menu button.
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace sorvane {

// Milliseconds since some fixed moment, wrapping at 2^32 like the system's tick counter.
using MillisecondTicks = std::function<std::uint32_t()>;

struct PopupMemory {
    // QPointer rather than raw pointers: a button created later at the
    // address of a destroyed one must not count as "the same button".
    QPointer<QWidget> lastPopupButton;
    QPointer<QMenu> lastPopupMenu;
    std::uint32_t lastPopupTick = 0;
    // The clock of the re-click guard; empty for the system's. Tests put the
    // guard on either side of its 100 ms and across the wrap of the counter.
    MillisecondTicks ticks;
};

// Shows `menu` at the bottom-left corner of `button` and returns when it has
// closed. When the same menu under the same button closed less than 100 ms
// ago, the memory is cleared instead and nothing is shown: that click is the
// one that closed the menu.
void ShowPopupBelowButton(PopupMemory& memory, QWidget* button, QMenu* menu);

// The control under which `menu` was last opened (nullptr before the first
// time), for items that act on the control that opened them.
QWidget* PopupComponent(const QMenu* menu);

}  // namespace sorvane
