// Showing a window that is not modal while a modal one may be open.
//
// A modal window blocks input to every other window of the program, a non-modal window included,
// unless that window belongs to it; the window manager, too, keeps the focus on a modal window
// rather than give it to another window of the program.  A non-modal window asked for from
// inside a modal one (the documentation from a view) is therefore shown as a dialog window
// owned by the modal window (its transient child), so that it takes input beside it.  Asked for
// when no modal window is open, it is shown as an ordinary window of its own, which the other
// windows of the program can cover.  A window that was already on screen when a modal window
// opened stays blocked until it is asked for again from inside that window.
#pragma once

class QWidget;

namespace kova::platform {

// Shows the top-level `window` (not modally), raises it and makes it the active window.
void ShowModeless(QWidget* window);

// The windows shown by ShowModeless from inside `modal` and still on screen become ordinary
// windows again, in the same place: called as `modal` closes, so that they do not stay above
// the windows under it.
void ReleaseModelessOwnedBy(QWidget* modal);

}  // namespace kova::platform
