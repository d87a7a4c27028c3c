// The Table View: the grid window on one open fund table.  Every record is a row and every field
// a column; the user edits the entry fields in place, appends, inserts and deletes records, runs
// the recalculation and opens the Detail View on the current record.  Beside the grid stand the
// record-number label and the edit-cell indicator, which says whether the selected column is an
// entry field (green lamp, "Edit Cell") or a field the recalculation writes (red lamp,
// "Non-edit Cell").
//
// The window is created once and shown modally for each opening (see ViewOpen.h); its table is
// open only while it is shown.
#pragma once

#include "views/ViewForm.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QToolButton;

namespace kova {
class DBGrid;
class DBNavigator;
}

class TDllForm1 : public ViewForm {
  Q_OBJECT
 public:
  explicit TDllForm1(QWidget* parent = nullptr);

  void FormActivate();
  void DBGrid1ColEnter();
  void DataSource1DataChange();
  void DetailClick();
  // Append Record, Recalculate, Window Print, Close Window and the utilities are ViewForm's.

  // The two looks of the edit-cell indicator.
  void ShowEditCell();
  void ShowNonEditCell();

  QMenuBar* MainMenu1 = nullptr;
  QMenu* File1 = nullptr;
  QAction* AppendRecord1 = nullptr;
  QAction* RecalculateTable1 = nullptr;
  QAction* About1 = nullptr;
  QAction* CloseWindow1 = nullptr;
  QMenu* View1 = nullptr;
  QAction* Detail1 = nullptr;

  QWidget* Client = nullptr;  // the client area below the menu, 624 by 420
  QFrame* Panel1 = nullptr;
  QLabel* TableNameLabel = nullptr;
  kova::DBGrid* DBGrid1 = nullptr;
  QLabel* RecNoLabel = nullptr;
  kova::DBNavigator* DBNavigator1 = nullptr;
  QToolButton* Detail = nullptr;
  QLabel* DetailLabel = nullptr;
  QFrame* Bevel1 = nullptr;
  QLabel* EditFieldLabel = nullptr;
  QLabel* GoLightImage = nullptr;
  QLabel* StopLightImage = nullptr;
  QPushButton* AppendButton = nullptr;
  QPushButton* RecalculateBtn = nullptr;
  QPushButton* PrintFormButton = nullptr;
  QPushButton* OKBtn1 = nullptr;

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildWindow();
  void buildMenu();
  void setLabel(QLabel* label, const QString& caption);
};
