// A text stream bound to a printer: whole lines written one below the other, in the font the
// stream's canvas has when each line is written, with new pages started by the stream itself.
//
// Each line is drawn at the left edge of the printable area; the next one goes below it by the
// line's own height (the font's ascent plus descent on the printer).  When a line would not fit
// below the last one, the stream starts a new page and puts the line at its top.  A failure to
// start the job, to start a page, to draw or to deliver the pages is a PrinterError; after one,
// the job is abandoned.
#pragma once

#include <QFont>
#include <QPainter>
#include <QString>

class QPrinter;

namespace kova::platform {

class PrinterTextStream {
 public:
  // Binds the stream to `printer`, which must outlive it.  Nothing is printed before open().
  explicit PrinterTextStream(QPrinter& printer);
  // A job still open is abandoned: nothing of it is printed.
  ~PrinterTextStream();
  PrinterTextStream(const PrinterTextStream&) = delete;
  PrinterTextStream& operator=(const PrinterTextStream&) = delete;

  // Starts a print job on the printer, in its current orientation and page layout.
  void open();
  bool isOpen() const { return painter_.isActive(); }

  // The canvas font: the font of the lines written from now on.
  void setFont(const QFont& font);
  const QFont& font() const { return font_; }

  // Draws `text` as one line; throws PrinterError when the line could not be put on the page.
  void writeLine(const QString& text);

  // Ends the job and hands the pages to the printer (for a file: checks that the whole document
  // reached it).  Throws PrinterError.
  void close();
  // Abandons the job, when one is open.
  void abort();

  // Pages begun so far (1 once open), and where the next line would go, in printer dots from
  // the top of the printable area.
  int pageCount() const { return pages_; }
  qreal nextLineTop() const { return y_; }
  // The height the stream gives a line in `font` on this printer, and the printable height.
  qreal lineHeight(const QFont& font) const;
  qreal pageHeight() const;

 private:
  [[noreturn]] void fail(const QString& what);

  QPrinter& printer_;
  QPainter painter_;
  QFont font_;  // the canvas font; metrics below are of it on the printer
  qreal ascent_ = 0;
  qreal lineHeight_ = 0;
  qreal y_ = 0;
  qreal height_ = 0;
  int pages_ = 0;
};

}  // namespace kova::platform
