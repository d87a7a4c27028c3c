// Reading printed PDF files back with poppler's command-line tools, as a user would look at them.
#pragma once

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kova::testing {

inline QString runTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

inline int pdfPageCount(const QString& pdf) {
  const auto m = QRegularExpression(R"(Pages:\s+(\d+))").match(runTool("pdfinfo", {pdf}));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// "792 x 612" for a landscape Letter page (points, rounded).
inline QString pdfPageSize(const QString& pdf, int page = 1) {
  const QString info = runTool("pdfinfo", {"-f", QString::number(page), "-l", QString::number(page), pdf});
  const auto m = QRegularExpression(R"(Page\s+\d+\s+size:\s+([\d.]+) x ([\d.]+))").match(info);
  if (!m.hasMatch()) return {};
  return QString("%1 x %2").arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble()));
}

// The text of one page, laid out, without its blank lines.
inline QStringList pdfPageLines(const QString& pdf, int page) {
  const QString text = runTool("pdftotext", {"-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
  QStringList lines;
  for (const QString& l : text.split('\n'))
    if (!l.trimmed().isEmpty() && l.trimmed() != "\f") lines << l.trimmed();
  return lines;
}

// Where on its page (points from the top) the first word `word` stands; -1 when it is not there.
inline double pdfWordTop(const QString& pdf, int page, const QString& word) {
  const QString html = runTool("pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
  const auto m = QRegularExpression(R"re(<word xMin="[\d.]+" yMin="([\d.]+)"[^>]*>)re" + QRegularExpression::escape(word) + "</word>")
                     .match(html);
  return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

inline QImage pdfPageImage(const QString& pdf, int page, int dpi) {
  QTemporaryDir dir;
  const QString stem = dir.filePath("page");
  runTool("pdftoppm", {"-png", "-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page),
                       "-singlefile", pdf, stem});
  return QImage(stem + ".png");
}

// The smallest rectangle holding every pixel of `colour` (give or take a little for smoothing).
inline QRect boundsOf(const QImage& image, QRgb colour) {
  QRect r;
  auto close = [colour](QRgb p) {
    return qAbs(qRed(p) - qRed(colour)) < 40 && qAbs(qGreen(p) - qGreen(colour)) < 40 && qAbs(qBlue(p) - qBlue(colour)) < 40;
  };
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (close(image.pixel(x, y))) r |= QRect(x, y, 1, 1);
  return r;
}

}  // namespace kova::testing
