// The Form View: one transaction record of an open fund table at a time, as labelled boxes.  The
// six entry fields can be typed; the eight derived fields are shown greyed and cannot be entered.
// Beside what the Table View offers (Append Record, Recalculate, Window Print, the utilities) it
// has the Today button, which stamps the current record with today's date and stores it, and
// Table Print, the report of the whole table on the printer chosen in the print dialog.
//
// The window is created once and shown modally for each opening (see ViewOpen.h); its table is
// open only while it is shown.  It works on the table only through its data-aware controls and
// the table store.
#pragma once

#include "views/ViewForm.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;

namespace kova {
class DBCheckBox;
class DBEdit;
class DBNavigator;
}

class TFormView : public ViewForm {
  Q_OBJECT
 public:
  explicit TFormView(QWidget* parent = nullptr);

  void FormActivate();
  // Puts today's date (no time of day) into "Transaction Date" of the current record and stores
  // the record with whatever else was typed into it; on an empty table a new record is made.
  void TodayButtonClick();
  void CheckBoxSelfEnter();
  void CheckBoxSelfExit();
  void DataSource1DataChange();
  // The table report: the print dialog, then every record on the printer chosen.  Cancel in the
  // dialog changes nothing.
  void TablePrnBtnClick();

  QMenuBar* MainMenu1 = nullptr;
  QMenu* File1 = nullptr;
  QAction* AppendRecord1 = nullptr;
  QAction* RecalculateTable1 = nullptr;
  QAction* TablePrint1 = nullptr;
  QAction* About1 = nullptr;
  QAction* CloseWindow1 = nullptr;

  QWidget* Client = nullptr;  // the client area below the menu
  QFrame* Panel3 = nullptr;   // tool bar
  QLabel* TableNameLabel = nullptr;

  QFrame* Panel1 = nullptr;  // commands
  kova::DBNavigator* DBNavigator = nullptr;
  QPushButton* AppendButton = nullptr;
  QPushButton* RecalculateBtn = nullptr;
  QPushButton* PrintFormBtn = nullptr;
  QPushButton* TablePrnBtn = nullptr;
  QPushButton* OKBtn1 = nullptr;

  QFrame* Panel2 = nullptr;  // the record
  QWidget* ScrollBox = nullptr;
  kova::DBEdit* EditTransactionDate = nullptr;
  QPushButton* TodayButton = nullptr;
  kova::DBEdit* EditTransaction = nullptr;
  kova::DBCheckBox* CheckBoxSelf = nullptr;
  kova::DBEdit* EditPurchaseAmount = nullptr;
  kova::DBEdit* EditRedemptionAmount = nullptr;
  kova::DBEdit* EditNAV = nullptr;
  kova::DBEdit* DBEditPurchShs = nullptr;
  kova::DBEdit* DBEditSaleShs = nullptr;
  kova::DBEdit* DBEditCSS = nullptr;
  kova::DBEdit* DBEditSB = nullptr;
  kova::DBEdit* DBEditMarketValue = nullptr;
  kova::DBEdit* DBEditCTC = nullptr;
  kova::DBEdit* DBEditAvgCost = nullptr;
  kova::DBEdit* DBEdit1 = nullptr;
  QFrame* Bevel1 = nullptr;
  QLabel* RecNoLabel = nullptr;

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildMenu();
  void buildToolBar();
  void buildCommandPanel();
  void buildRecordPanel();
  // Writes text still being typed into the focused box to its field; false when the field
  // refused it (the box has shown why).
  bool takeTypedText();

  bool focusPlaced_ = false;  // the focus was put on the command panel for this showing
};
