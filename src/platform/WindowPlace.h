// Placing top-level windows by their frame.  A window's position is where its frame (title bar and
// borders) begins, as the program's layouts mean it; the window manager draws the frame only once
// the window is mapped, so the frame's size is not known before the first show.
//
// Under X11 a window that Qt resizes after creating its native window asks for static gravity,
// and the window manager then puts the client area, not the frame, at the position: the title bar
// ends up above the wanted place (off the screen for a window near the top).  These helpers
// settle the window's size before it is created, so that the position refers to the frame, and
// for a window that exists already they place the client area below and right of the frame's
// corner by the frame's (known or expected) margins.
#pragma once

#include <QMargins>
#include <QPoint>

class QWidget;

namespace kova::platform {

// Puts the frame's top-left corner of the top-level `window` at `topLeft` (screen pixels), now if
// it is shown and for its next show otherwise.
void PlaceFrame(QWidget* window, const QPoint& topLeft);

// Puts the frame of `window` in the middle of its screen's available area.
void CentreFrameOnScreen(QWidget* window);

// Centres `window` on its screen each time it is shown (after its size is settled).
void CentreOnScreenWhenShown(QWidget* window);

// The frame margins `window` has or, before it was ever mapped, those of a decorated window of the
// program that is on screen; none when no such window is known (no window manager).
QMargins ExpectedFrameMargins(const QWidget* window);

}  // namespace kova::platform
