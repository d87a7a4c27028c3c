// The Floating Point Error window: a red box with a fixed explanation of why a recalculation pass
// stops, shown modally after the beep when a pass fails.
#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

namespace kova {
class Table;
}

class TFloatErrorForm : public QDialog {
  Q_OBJECT
 public:
  explicit TFloatErrorForm(QWidget* parent = nullptr);

  // The memo's lines, in order.
  static const QStringList& messageLines();

  QPlainTextEdit* Memo1;
  QPushButton* BitBtn1;

 public slots:
  void BitBtn1Click();

 protected:
  void showEvent(QShowEvent* event) override;
};

// The views' Recalculate command: runs the pass on `table`; when it fails, sounds the system's
// default beep and shows `floatErrorForm` modally until the user closes it.
void RecalculateFundTable(kova::Table& table, QDialog* floatErrorForm);
