/*
 * Shows a fixed-size blue status window with "Printing..." in white bold. It sets a wait cursor
 * each time it is activated and cannot be closed, because every close event is ignored.
 */
#include "print/Rstatfrm.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPalette>

TReportStatus::TReportStatus(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("ReportStatus"));
  setWindowTitle(QStringLiteral("Report"));
  setFixedSize(427, 132);
  move(98, 139);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(0, 0, 255));
  setPalette(palette);
  setAutoFillBackground(true);
  QFont system(QStringLiteral("System"));
  system.setPixelSize(13);
  setFont(system);

  Label1 = new QLabel(QStringLiteral("Printing..."), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont bold = system;
  bold.setBold(true);
  Label1->setFont(bold);
  QPalette white = Label1->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  Label1->setPalette(white);
  // The designed box is 62 by 19 at (184, 52); a face wider than the designed one keeps the text
  // whole by growing the box to the right.
  Label1->setGeometry(184, 52, std::max(62, Label1->sizeHint().width()), 19);
}

void TReportStatus::FormActivate() { setCursor(Qt::WaitCursor); }

bool TReportStatus::event(QEvent* event) {
  // The event is still passed on, so normal activation handling runs after the cursor is set.
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return QWidget::event(event);
}

void TReportStatus::closeEvent(QCloseEvent* event) { event->ignore(); }
