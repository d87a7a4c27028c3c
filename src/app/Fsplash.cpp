/*
 * Builds a fixed 313 by 158 splash window: a silver palette fills the background, and one bold
 * centred label carries the name.
 */
#include "app/Fsplash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

TSplashForm::TSplashForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setFixedSize(313, 158);
  setAutoFillBackground(true);
  QPalette silver = palette();
  silver.setColor(QPalette::Window, QColor(192, 192, 192));
  setPalette(silver);
  auto* name = new QLabel(QStringLiteral("KOVA:  Velmora"), this);
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(15);
  f.setBold(true);
  name->setFont(f);
  name->setAlignment(Qt::AlignCenter);
  name->setGeometry(21, 16, 271, 23);
  // The window is centred on the primary screen's free area; without a primary screen it stays
  // where Qt places it.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect r = geometry();
    r.moveCenter(screen->availableGeometry().center());
    move(r.topLeft());
  }
}
