#pragma once
// Where the program's windows go on the screen and how large they are there.
#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace sorvane {

// `wanted` moved (and, when it is larger, cut) to lie inside `available`,
// keeping its centre where it can: a window placed so is never above the top
// edge with its menu out of reach, whatever the screen's size and scaling.
QRect PlaceInside(QRect wanted, const QRect& available);

// Window sizes are the design at 96 dots per inch; on a screen whose
// available area is smaller (a small screen, or a large scale factor) a
// window gives up what it must, down to its minimum size, so that it fits
// with the frame the desktop puts around it.

// The client size a window that wants `wanted` gets on `available` with
// `frame` around it: no larger than the area leaves, no smaller than `minimum`.
QSize FitOnScreen(QSize wanted, QSize minimum, const QMargins& frame, const QRect& available);

// The client area of a window of `size` centred with its frame on
// `available`. Where even that does not fit, the frame's top-left corner
// stays on the area, so that the title bar can be reached.
QRect CentredOnScreen(QSize size, const QMargins& frame, const QRect& available);

// The frame the desktop puts around `window`: the real one once it has been
// shown; before, that of a shown window of the program, or an estimate from
// the style's title bar.
QMargins WindowFrame(const QWidget* window);

// FitOnScreen on the available area of the window's screen, with its frame.
QSize FitOnScreen(const QWidget* window, QSize wanted, QSize minimum);

// Gives a top-level window `size` (the design), made smaller where its
// screen's available area is (never below the window's minimum size), and
// centres it with its frame on that area. Once it has been shown with its
// real frame, the window is moved, and shrunk where it may be, should the
// frame stick out.
void CentreOnScreen(QWidget* window, QSize size);

}  // namespace sorvane
