// The application's current printer and the error a printer raises.
#pragma once

#include <QString>
#include <stdexcept>
#include <string>

class QPainter;
class QPrinter;

namespace kova::platform {

// A print job that could not be started, written or finished; the message says which printer
// or file and what went wrong.
class PrinterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The printer every print of the program goes to: the system's default printer until the user
// picks another one in a print dialog (which works on this object), then that one for the rest of
// the run.  Created on first use; needs the application object.
QPrinter& CurrentPrinter();

// How a message names where `printer` prints: "the printer NAME", "the file PATH", or "the printer
// (none is set up)" when there is neither.
QString PrinterDescription(const QPrinter& printer);

// Ends the job that `painter` has open on `printer` and checks that it went out: throws
// PrinterError when the printer reports an error, or when a PDF file did not receive the whole
// document (the PDF writer itself does not report failed writes, so the file is read back).
void EndPrintJob(QPainter& painter, QPrinter& printer);

}  // namespace kova::platform
