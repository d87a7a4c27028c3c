// The splash screen: on screen while the program builds its windows at start-up, then hidden and
// destroyed.  A borderless silver window centred on the screen with the product's name, the
// program icon and the maker; it takes no input.
#pragma once

#include <QPixmap>
#include <QWidget>

class QFrame;
class QLabel;

class TSplashForm : public QWidget {
 public:
  explicit TSplashForm(const QPixmap& programIcon, QWidget* parent = nullptr);

  QFrame* Bevel1 = nullptr;
  QFrame* Panel1 = nullptr;
  QLabel* ProductName = nullptr;
  QLabel* Label1 = nullptr;
  QFrame* Bevel2 = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* MakerLabel = nullptr;
};
