/*
 * Draws every picture with QPainter onto freshly made pixmaps. The helpers blank and pixelFont
 * give a transparent canvas and an Arial font sized in pixels. Each public routine paints its
 * shapes at fixed coordinates, and ProgramIconSet reuses ProgramIcon at 32 and 16 pixels.
 */
#include "app/Pictures.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace pictures {

namespace {

const QColor kOlive(128, 128, 0);
const QColor kNavy(0, 0, 128);
const QColor kSilver(192, 192, 192);
const QColor kGrey(128, 128, 128);

QPixmap blank(int w, int h) {
  QPixmap p(w, h);
  p.fill(Qt::transparent);
  return p;
}

QFont pixelFont(int px, bool bold) {
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(px);
  f.setBold(bold);
  return f;
}

}  // namespace

QPixmap ProgramIcon() {
  QPixmap p(32, 32);
  p.fill(kOlive);
  QPainter g(&p);
  g.setRenderHint(QPainter::TextAntialiasing);
  // The name takes the largest size that leaves room for a dollar sign on each side.
  QFont name = pixelFont(11, true);
  // Steps down from 11 px until "kova" fits in 19 px or the size reaches 6; at 6 it is kept even
  // if it is still wider.
  while (name.pixelSize() > 6 && QFontMetrics(name).horizontalAdvance(QStringLiteral("kova")) > 19)
    name.setPixelSize(name.pixelSize() - 1);
  g.setFont(pixelFont(12, true));
  g.setPen(Qt::cyan);
  // The dollar signs sit in 7 px columns at both edges and the name in the 20 px from x 6,
  // overlapping each column by one pixel.
  g.drawText(QRect(0, 0, 7, 32), Qt::AlignCenter, QStringLiteral("$"));
  g.drawText(QRect(25, 0, 7, 32), Qt::AlignCenter, QStringLiteral("$"));
  g.setFont(name);
  g.setPen(Qt::yellow);
  g.drawText(QRect(6, 0, 20, 32), Qt::AlignCenter, QStringLiteral("kova"));
  return p;
}

QIcon ProgramIconSet() {
  QIcon icon(ProgramIcon());
  // The 16 px pixmap is a smooth scale of the 32 px one, so the icon has a ready image for small
  // sizes.
  icon.addPixmap(ProgramIcon().scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  return icon;
}

QPixmap Backdrop(int width, int height) {
  QPixmap p(width, height);
  p.fill(kSilver.lighter(108));
  QPainter g(&p);
  g.setPen(QColor(150, 150, 150));
  // Dots fall every 4 px on every third row from y 1; alternate rows start at x 2, so rows 1 and 7
  // start at x 0 and row 4 at x 2.
  for (int y = 1; y < height; y += 3)
    for (int x = (y / 3) % 2 ? 2 : 0; x < width; x += 4) g.drawPoint(x, y);
  // The rule lies at three tenths of the height, 60 for a height of 200, inset 14 px from each
  // side, with a white line under the grey one.
  const int rule = height * 3 / 10;
  g.setPen(kGrey);
  g.drawLine(14, rule, width - 15, rule);
  g.setPen(Qt::white);
  g.drawLine(14, rule + 1, width - 15, rule + 1);
  g.setPen(QColor(96, 96, 96));
  // Width and height minus one keep the outline's right and bottom edges inside the pixmap.
  g.drawRect(0, 0, width - 1, height - 1);
  return p;
}

QIcon SelectGlyph() {
  QPixmap p = blank(16, 16);
  QPainter g(&p);
  g.setPen(Qt::black);
  g.setBrush(QColor(255, 255, 128));
  g.drawRect(1, 4, 12, 9);
  g.drawRect(1, 3, 5, 1);
  g.setBrush(QColor(224, 192, 64));
  g.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13)}));
  return QIcon(p);
}

QIcon TableViewGlyph() {
  QPixmap p = blank(16, 16);
  QPainter g(&p);
  g.setPen(Qt::black);
  g.setBrush(Qt::white);
  g.drawRect(1, 2, 13, 11);
  g.fillRect(2, 3, 12, 2, kNavy);
  // Rows at y 7 and 10 and columns at x 5, 9 and 13 divide the table below its navy header.
  for (int y = 7; y < 13; y += 3) g.drawLine(1, y, 14, y);
  for (int x = 5; x < 14; x += 4) g.drawLine(x, 2, x, 13);
  return QIcon(p);
}

QIcon FormViewGlyph() {
  QPixmap p = blank(16, 16);
  QPainter g(&p);
  g.setPen(Qt::black);
  g.setBrush(kSilver);
  g.drawRect(1, 1, 13, 13);
  g.setBrush(Qt::white);
  // Four rows, at y 3, 6, 9 and 12, each a navy mark beside a white box that starts one pixel
  // higher.
  for (int y = 3; y < 13; y += 3) {
    g.fillRect(3, y, 3, 1, kNavy);
    g.drawRect(7, y - 1, 6, 2);
  }
  return QIcon(p);
}

QIcon NewTableGlyph() {
  QPixmap p = blank(16, 16);
  QPainter g(&p);
  g.setPen(Qt::black);
  g.setBrush(Qt::white);
  g.drawPolygon(QPolygon({QPoint(2, 1), QPoint(9, 1), QPoint(12, 4), QPoint(12, 14), QPoint(2, 14)}));
  // A 2 px green plus sign is drawn over the page.
  g.setPen(QPen(QColor(0, 128, 0), 2));
  g.drawLine(7, 6, 7, 12);
  g.drawLine(4, 9, 10, 9);
  return QIcon(p);
}

}  // namespace pictures
