// The printing status window: a small blue window saying "Printing..." while the table report
// runs.  It has no close, minimise or maximise box and ignores requests to close it; only the
// report shows and hides it.
#pragma once

#include <QWidget>

class QLabel;

class TReportStatus : public QWidget {
  Q_OBJECT
 public:
  explicit TReportStatus(QWidget* parent = nullptr);

  QLabel* Label1;

  // The window became the active one: the pointer over it shows the hourglass.
  void FormActivate();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
};
