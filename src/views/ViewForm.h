// What the Table View and the Form View share: their table Table1, the data source DataSource1
// that binds their controls to it, the close handler, and the commands both windows offer in the
// same way (Append Record, Recalculate, Window Print, the utilities).  Closing the window,
// whichever way, runs FormClose: the table is closed (an edit never posted is dropped) and the
// switchboard redraws its recent tables list.  The window is hidden, never destroyed, by closing.
#pragma once

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include "platform/Application.h"

#include "dataset/table.h"

class ViewForm : public QDialog {
  Q_OBJECT
 public:
  explicit ViewForm(QWidget* parent = nullptr);

  void FormClose();

  // Adds one blank record at the end of the table, stored at once and made current; an edit in
  // progress is finished first.
  void AppendButtonClick();
  // Runs the recalculation on Table1; a failing pass shows the Floating Point Error window.
  void RecalculateBtnClick();
  // Prints the window's client area on one page of the current printer, with no dialog.
  void PrintFormButtonClick();
  void CloseWindow1Click();
  void CalcSpeedButtonClick();
  void Calculator1Click();
  void CalenSpeedButtonClick();
  void Calendar1Click();
  void DocSpeedButtonClick();
  void Read1Click();
  void About1Click();

  kova::Table Table1;
  kova::DataSource DataSource1{&Table1};

  // The Utilities and Documentation menus, the same in both views (F1 reads the documentation).
  QMenu* Utilities1 = nullptr;
  QAction* Calculator1 = nullptr;
  QAction* Calendar1 = nullptr;
  QMenu* Documentation1 = nullptr;
  QAction* Read1 = nullptr;
  // The tool bar's utility buttons, the same in both views.
  QToolButton* CalcSpeedButton = nullptr;
  QToolButton* CalenSpeedButton = nullptr;
  QToolButton* DocSpeedButton = nullptr;

 protected:
  void done(int result) override;
  // Escape does not close the view: the grid and the boxes use it to drop an edit.
  void keyPressEvent(QKeyEvent* event) override;

  // The file name of the selected table (the switchboard's path without its folder); empty
  // without a switchboard.
  static QString SelectedTableFileName();
  // A menu command that runs `handler` of `window`, its errors going to the error box.
  template <class W>
  static QAction* AddCommand(W* window, QMenu* menu, const QString& caption, void (W::*handler)()) {
    QAction* a = menu->addAction(caption);
    QObject::connect(a, &QAction::triggered, window, kova::platform::Guarded([window, handler] { (window->*handler)(); }));
    return a;
  }
  // Adds the Utilities and Documentation menus to `bar`.
  void AddUtilityMenus(QMenuBar* bar);
  // Puts the calculator, calendar and documentation buttons on the tool bar `panel`, `top` pixels
  // down.
  void AddUtilityButtons(QWidget* panel, int top);
  // What the record-number label shows for the current record: "Record No.  " and its position,
  // or what stands there instead for a new record or an empty table.
  QString RecordNumberCaption() const;
};
