// The documentation viewer: the program's user guide, held as text in the read-only table
// admin.ro, one part per record (Part I "Program Usage" in record 1, Part II "Additional
// Information" in record 2).  Two buttons switch between the parts; the button of the part on show
// is the disabled one.  The window is not modal: it stays on screen beside the switchboard or a
// view, and every time it becomes the active window it starts again on Part I.
//
// The table is opened on the first activation and stays open until the program ends; nothing is
// ever written to it.  A table that cannot be opened is reported in the error box, and the viewer
// stays on screen with an empty text.
#pragma once

#include <QDialog>

#include "dataset/datasource.h"
#include "dataset/table.h"

class QFrame;
class QLabel;
class QPushButton;

namespace kova {
class DBMemo;
}

class TDocumentForm : public QDialog {
  Q_OBJECT

 public:
  explicit TDocumentForm(QWidget* parent = nullptr);

  // Shows the viewer and brings it to the front, without making it modal.  Called from inside a
  // modal window, the viewer takes input beside that window (see platform/Modeless.h).  After an
  // open that failed, this is what tries the table again.
  void ShowDocumentation();

  // Goes to Part I, opening the table first when it is not open.  Throws what the table store
  // throws when admin.ro cannot be opened.
  void FormActivate();
  void UsageBtnClick();       // Part I
  void AdditionalBtnClick();  // Part II
  void OKBtn1Click();         // hides the viewer; the table stays open

  kova::Table Table1;
  kova::DataSource DataSource1;

  QFrame* Panel1 = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* UsageBtn = nullptr;
  QPushButton* AdditionalBtn = nullptr;
  QPushButton* OKBtn1 = nullptr;
  kova::DBMemo* DBMemo1 = nullptr;

 protected:
  bool event(QEvent* event) override;

 private:
  QString documentationPath() const;

  QString startFolder_;  // the current folder when the viewer was created, at start-up
  // Set when an open of the table failed and was reported: the activations that follow (the
  // first being the return from the error box itself) do not try again until the viewer is asked
  // for anew, or the error box would come back each time it is closed.
  bool openFailed_ = false;
};
