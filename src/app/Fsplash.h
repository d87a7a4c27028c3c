// The splash screen shown while the windows are built.  A plain stand-in for now: a borderless
// silver window with the product's name, centred on the screen.
#pragma once

#include <QWidget>

class TSplashForm : public QWidget {
 public:
  explicit TSplashForm(QWidget* parent = nullptr);
};
