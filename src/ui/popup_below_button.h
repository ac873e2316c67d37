#pragma once
// A popup menu shown under the button that opens it, with one program-wide
// memory of the last such popup so that the click that closes a menu does
// not open it again. Every window with a menu button uses this.
#include <cstdint>
#include <functional>

class QMenu;
class QWidget;

namespace sorvane {

// Milliseconds since some fixed moment, wrapping at 2^32 like the system's tick counter.
using MillisecondTicks = std::function<std::uint32_t()>;

// Replaces the clock of the re-click guard; an empty function restores the
// system's. Lets tests put the guard on either side of its 100 ms and across
// the wrap of the counter.
void SetPopupTickSource(MillisecondTicks ticks);

// Shows `menu` at the bottom-left corner of `button` and returns when it has
// closed. When the same menu under the same button closed less than 100 ms
// ago, the memory is cleared instead and nothing is shown: that click is the
// one that closed the menu.
void ShowPopupBelowButton(QWidget* button, QMenu* menu);

// The control under which `menu` was last opened (nullptr before the first
// time), for items that act on the control that opened them.
QWidget* PopupComponent(const QMenu* menu);

}  // namespace sorvane
