// The Detail View: the Table View's current record as a form of labelled boxes, to read and edit
// one transaction without scrolling across the grid.  It has no table of its own: its data source
// is bound to the Table View's table, so moving or posting here moves or posts there, and an edit
// left unposted stays in progress in the Table View.  The Table View creates it for each use and
// destroys it afterwards.
#pragma once

#include <QDialog>

#include "dataset/datasource.h"

class QFrame;
class QLabel;
class QPushButton;
class TDllForm1;

namespace kova {
class DBCheckBox;
class DBEdit;
class DBNavigator;
}

class TDetailView : public QDialog {
  Q_OBJECT
 public:
  // `tableView` is the owner; its record-number label is copied on every data change.
  explicit TDetailView(TDllForm1* tableView);
  ~TDetailView() override;

  void DataSource1DataChange();
  void CheckBoxSelfEnter();
  void CheckBoxSelfExit();
  void PrintFormButtonClick();

  kova::DataSource DataSource1;

  QFrame* Panel1 = nullptr;
  kova::DBNavigator* DBNavigator = nullptr;
  QPushButton* PrintFormBtn = nullptr;
  QPushButton* OKBtn1 = nullptr;
  QFrame* Panel2 = nullptr;
  QWidget* ScrollBox = nullptr;
  kova::DBEdit* EditTransactionDate = nullptr;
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
  QLabel* HelpLabel = nullptr;
  QLabel* RecNoLabel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;
  void done(int result) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TDllForm1* tableView_;
  bool activated_ = false;
};
