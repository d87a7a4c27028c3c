// Window Print: a picture of a window, as the screen shows it, on one printed page.
#pragma once

class QPrinter;
class QWidget;

namespace kova::platform {

// Prints the image of `window`'s client area (without frame, title bar or menu bar; every control
// as it is drawn now, over the window's background) on `printer` as one page, in the printer's
// current orientation and with no dialog.  The image keeps its physical size: each screen pixel
// becomes printer-dpi / window-dpi dots each way, from the top-left corner of the printable area;
// what falls beyond the page is cut off, not shrunk.  Throws PrinterError; the job is ended in
// every case and the window is left as it was.
void PrintWindow(QWidget& window, QPrinter& printer);
// The same on the application's current printer.
void PrintWindow(QWidget& window);

}  // namespace kova::platform
