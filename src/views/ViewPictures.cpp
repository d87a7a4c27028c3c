/*
 * Draws the views' small pictures in code with QPainter on transparent pixmaps, so no image files
 * are needed. Both lamps come from one helper that shades a black-outlined disc with a radial
 * gradient running from white through a light colour to a dark one. Each glyph function paints its
 * own 16 or 18 pixel square and wraps it in a QIcon, building a fresh pixmap on every call.
 */
#include "views/ViewPictures.h"

#include <QFont>
#include <QPainter>
#include <QRadialGradient>

namespace view_pictures {
namespace {

const QColor kSilver(192, 192, 192);
const QColor kGrey(128, 128, 128);
const QColor kTeal(0, 128, 128);
const QColor kMaroon(128, 0, 0);

// A new QPixmap's pixels are undefined, so it is filled with transparency; without this the area
// around each drawing would show stray pixels instead of the widget behind it.
QPixmap blank(int w, int h) {
  QPixmap p(w, h);
  p.fill(Qt::transparent);
  return p;
}

// The gradient centre (6,6) sits up and to the left of the disc's centre (8,8). White turns to the
// light colour by a quarter of the 9-pixel radius, about 2.25 px, and reaches the dark colour at 9
// px. The far lower-right rim, about 9.3 px away, is therefore fully dark, and the disc looks lit
// from the upper left.
QPixmap lamp(const QColor& light, const QColor& dark) {
  QPixmap p = blank(16, 16);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  QRadialGradient shine(QPointF(6, 6), 9);
  shine.setColorAt(0, Qt::white);
  shine.setColorAt(0.25, light);
  shine.setColorAt(1, dark);
  g.setPen(QPen(Qt::black, 1));
  g.setBrush(shine);
  // The half-pixel origin puts the 1-pixel antialiased outline on pixel centres, so the 13-pixel
  // disc spans 1.5 to 14.5 and stays inside the 16-pixel square.
  g.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  return p;
}

}  // namespace

// The two lamps differ only in hue: the full-intensity colour forms the bright band and the
// half-intensity one the rim.
QPixmap GoLamp() { return lamp(QColor(0, 255, 0), QColor(0, 128, 0)); }
QPixmap StopLamp() { return lamp(QColor(255, 0, 0), QColor(128, 0, 0)); }

QIcon CalculatorGlyph() {
  QPixmap p = blank(18, 18);
  QPainter g(&p);
  g.setPen(Qt::black);
  g.setBrush(kSilver);
  g.drawRect(3, 1, 11, 15);
  g.fillRect(5, 3, 8, 3, kTeal);
  // x steps 5, 8, 11 and y steps 8, 11, 14, giving a 3 by 3 grid of 2-pixel keys below the teal
  // display strip.
  for (int y = 8; y < 15; y += 3)
    for (int x = 5; x < 13; x += 3) g.fillRect(x, y, 2, 2, Qt::black);
  return QIcon(p);
}

QIcon CalendarGlyph() {
  QPixmap p = blank(18, 18);
  QPainter g(&p);
  g.setPen(Qt::black);
  g.setBrush(Qt::white);
  g.drawRect(1, 2, 15, 14);
  g.fillRect(2, 3, 14, 3, kMaroon);
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(8);
  f.setBold(true);
  g.setFont(f);
  // The date is drawn in the white area below the maroon header band, which covers rows 3 to 5.
  g.drawText(QRect(1, 6, 15, 10), Qt::AlignCenter, QStringLiteral("31"));
  return QIcon(p);
}

QIcon DocumentationGlyph() {
  QPixmap p = blank(18, 18);
  QPainter g(&p);
  g.setPen(Qt::black);
  g.setBrush(kTeal);
  g.drawRect(2, 2, 12, 14);
  g.setBrush(Qt::white);
  // The white page is drawn after the teal back and shifted 2 px right, so a teal strip stays
  // visible on the left as the book's spine.
  g.drawRect(4, 2, 11, 12);
  g.setPen(kGrey);
  for (int y = 5; y < 13; y += 2) g.drawLine(6, y, 13, y);
  return QIcon(p);
}

QIcon DetailGlyph() {
  // A record card: a form of labelled lines.
  QPixmap p = blank(18, 18);
  QPainter g(&p);
  g.setPen(Qt::black);
  g.setBrush(QColor(0, 0, 128));
  g.drawRect(1, 2, 15, 13);
  // Rows fall at y 5, 8 and 11, each a yellow label block followed by a white field.
  for (int y = 5; y < 14; y += 3) {
    g.fillRect(3, y, 4, 2, QColor(255, 255, 0));
    g.fillRect(8, y, 6, 2, Qt::white);
  }
  return QIcon(p);
}

QIcon AppendGlyph() {
  // Rows of a table with a new one added below.
  QPixmap p = blank(16, 16);
  QPainter g(&p);
  g.setPen(Qt::black);
  g.setBrush(QColor(0, 255, 255));
  g.drawRect(1, 1, 11, 8);
  g.drawLine(1, 4, 12, 4);
  g.drawLine(1, 6, 12, 6);
  // The two green bars cross at x 10–11, y 11–12, forming a plus below the table's lower edge.
  g.fillRect(10, 9, 2, 6, QColor(0, 128, 0));
  g.fillRect(8, 11, 6, 2, QColor(0, 128, 0));
  return QIcon(p);
}

QIcon RecalculateGlyph() {
  // A column of figures and its sum.
  QPixmap p = blank(16, 16);
  QPainter g(&p);
  g.setPen(Qt::black);
  g.setBrush(Qt::white);
  g.drawRect(2, 1, 11, 14);
  g.setPen(kMaroon);
  for (int y = 4; y < 10; y += 2) g.drawLine(5, y, 11, y);
  // After the three figure lines at y 4, 6 and 8, a longer rule at 11 and a sum line at 13 close
  // the column.
  g.drawLine(4, 11, 12, 11);
  g.drawLine(5, 13, 11, 13);
  return QIcon(p);
}

QIcon PrintGlyph() {
  QPixmap p = blank(16, 16);
  QPainter g(&p);
  g.setPen(Qt::black);
  g.setBrush(Qt::white);
  g.drawRect(4, 1, 8, 6);
  g.setBrush(kSilver);
  // Drawing order matters: the silver body covers the lower edge of the input sheet, and the
  // output sheet drawn afterwards overlaps the body.
  g.drawRect(1, 6, 14, 6);
  g.setBrush(Qt::white);
  g.drawRect(4, 10, 8, 5);
  g.fillRect(12, 8, 2, 1, QColor(0, 128, 0));
  return QIcon(p);
}

QIcon TablePrintGlyph() {
  // A printed page of ruled lines.
  QPixmap p = blank(16, 16);
  QPainter g(&p);
  g.setPen(Qt::black);
  g.setBrush(Qt::white);
  g.drawRect(2, 1, 11, 14);
  g.setPen(kMaroon);
  g.drawLine(4, 4, 11, 4);
  g.setPen(kGrey);
  // A maroon heading line at y 4 is followed by grey ruled lines at y 6, 8, 10 and 12.
  for (int y = 6; y < 14; y += 2) g.drawLine(4, y, 11, y);
  return QIcon(p);
}

QIcon OkGlyph() {
  QPixmap p = blank(16, 16);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  // The round caps and joins on a 2.5 px antialiased pen keep the tick's ends and corner smooth at
  // this small size.
  g.setPen(QPen(QColor(0, 128, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  g.drawPolyline(QPolygonF({QPointF(2, 8), QPointF(6, 12), QPointF(14, 3)}));
  return QIcon(p);
}

}  // namespace view_pictures
