// The looks the views share: the colours of the program's palette, its fonts sized in pixels as
// their point sizes are at 96 dots per inch, and the frame of a dialog window.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

namespace view_style {

inline const QColor kSilver(192, 192, 192);
inline const QColor kGray(128, 128, 128);
inline const QColor kNavy(0, 0, 128);
inline const QColor kMaroon(128, 0, 0);
inline const QColor kYellow(255, 255, 0);
inline const QColor kAqua(0, 255, 255);
inline const QColor kPurple(128, 0, 128);
inline const QColor kGreen(0, 128, 0);

inline QFont arial(int pixels, bool bold) {
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}
constexpr int k7pt = 9;
constexpr int k8pt = 11;
constexpr int k10pt = 13;

inline void colour(QWidget* w, QPalette::ColorRole role, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(role, c);
  w->setPalette(p);
}

// A dialog window's frame and caption, which the outer sizes of the windows include.
constexpr int kFrame = 4;
constexpr int kCaption = 20;

}  // namespace view_style
