// The switchboard: the program's main window.  It holds the path of the selected fund table in
// TableNameEdit1, opens it in the Table View or the Form View, creates new fund tables, keeps the
// list of recently opened tables (read from KOVA.INI when the window is created, written back
// when it is destroyed) and reaches the utilities.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <array>

#include "platform/OpenDialog.h"
#include "views/Shell.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

class TAppForm1 : public QMainWindow, public kova::views::Shell {
  Q_OBJECT

 public:
  // Builds the window (hidden) and runs FormCreate.
  explicit TAppForm1(QWidget* parent = nullptr);
  // Runs FormDestroy; an error in writing the settings file goes to the error box.
  ~TAppForm1() override;

  // Selecting a fund table.
  void SelectBtn1Click();
  void SelectFund1Click();
  // Opening the selected table: the buttons put it at the head of the recent list first, the
  // Views menu items do not.
  void ViewBtn1Click();
  void TableView1Click();
  void FormViewButtonClick();
  void FormView1Click();
  // Creating a fund table from the templates; the two differ only in the closing message.
  void NewTableButtonClick();
  void CreateFundTable1Click();
  void About1Click() override;
  void ExitButtonClick();
  void Exit1Click();
  void CalcSpeedButtonClick() override;
  void CalenSpeedButtonClick() override;
  void DocSpeedButtonClick() override;
  void Read1Click();

  void FormCreate();
  void FormDestroy();
  void FormActivate();

  // The recent tables list.
  void MRUUpdate(const QString& path);
  void MRUDisplay(QObject* sender) override;

  // What the views read: the selected path, the Floating Point Error window and the printing
  // status window.
  QString SelectedTablePath() const override;
  QDialog* FloatErrorWindow() const override;
  QWidget* ReportStatusWindow() const override;
  void MRUOpenChild(QAction* sender);

  // Newest first; six entries, "" for a free place.
  QStringList MRUList;

  QFrame* Panel2 = nullptr;
  QToolButton* CalcSpeedButton = nullptr;
  QToolButton* CalenSpeedButton = nullptr;
  QToolButton* DocSpeedButton = nullptr;
  QLabel* Image1 = nullptr;
  QFrame* Panel1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* PublisherLabel = nullptr;
  QLabel* Version = nullptr;
  QLabel* OpenTableLabel1 = nullptr;
  QLineEdit* TableNameEdit1 = nullptr;
  QPushButton* SelectBtn1 = nullptr;
  QPushButton* ViewBtn1 = nullptr;
  QPushButton* FormViewButton = nullptr;
  QPushButton* NewTableButton = nullptr;
  QPushButton* ExitButton = nullptr;
  std::array<QFrame*, 5> Bevels{};  // Bevel1 to Bevel5, one around each button

  QMenu* File1 = nullptr;
  QAction* SelectFund1 = nullptr;
  QAction* CreateFundTable1 = nullptr;
  QAction* N2 = nullptr;
  QAction* About1 = nullptr;
  QAction* N1 = nullptr;
  std::array<QAction*, 6> MRU{};  // MRU1 to MRU6, tags 0 to 5
  QAction* MRUSeparator = nullptr;
  QAction* Exit1 = nullptr;
  QMenu* Views1 = nullptr;
  QAction* TableView1 = nullptr;
  QAction* FormView1 = nullptr;
  QMenu* Utilities1 = nullptr;
  QAction* Calculator1 = nullptr;
  QAction* Calendar1 = nullptr;
  QMenu* Documentation1 = nullptr;
  QAction* Read1 = nullptr;

  kova::platform::OpenDialog OpenDialog1;

 signals:
  // The window was closed (Exit, File > Exit or its own close command).
  void closed();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildWindow();
  void buildMenu();
  void nameControls();
  void selectFundTable();
  void openSelected(QString (*open)(const QString&), bool updateRecent);
};
