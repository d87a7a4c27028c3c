// A pair of arrow buttons, one above the other, that step something up or down.  Each button
// raises its event once per click and again while it is held down: first after 400 ms, then
// every 100 ms, until it is released.  With the focus, the Up and Down keys do the same.
#pragma once

#include <QWidget>

class QToolButton;

namespace kova::platform {

class SpinButton : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFirstRepeatMs = 400;
  static constexpr int kRepeatMs = 100;

  explicit SpinButton(QWidget* parent = nullptr);

  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }

 signals:
  void UpClick();
  void DownClick();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void layoutButtons();

  QToolButton* up_;
  QToolButton* down_;
};

}  // namespace kova::platform
