/*
 * Tests for the program's message, error, input, confirmation, file and print dialogs, its error
 * reporting from event handlers and slots, and its window placement. Most tests create a
 * ScriptedUi: while it exists, the dialog calls are recorded in its events and trace and are
 * answered from answers queued in order beforehand. The QtUi tests instead open the real boxes and
 * close each one from a zero-delay timer after checking what it shows. Tests that change the
 * application title or the current directory set them back before they end.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "qt_printers.h"
#include "platform/OpenDialog.h"
#include "platform/ScriptedUi.h"
#include "platform/WindowPlace.h"

using namespace kova::platform;

namespace {

TEST(DialogsTest, TheErrorBoxAddsAFullStopAndTakesTheApplicationTitle) {
  ScriptedUi script;
  SetApplicationTitle("KOVA");
  ShowErrorBox("Cannot open file MASTER.RO");
  // A 70-character title is cut to 63 characters in the caption, as the second event shows.
  SetApplicationTitle(QString(70, 'T'));
  ShowErrorBox("x");
  // The title is set back so that later tests see "KOVA" again.
  SetApplicationTitle("KOVA");
  ASSERT_EQ(script.events().size(), 2u);
  EXPECT_EQ(script.events()[0].kind, ScriptedUi::Kind::Error);
  EXPECT_EQ(script.events()[0].caption, "KOVA");
  EXPECT_EQ(script.events()[0].text, "Cannot open file MASTER.RO.");
  EXPECT_EQ(script.events()[1].caption, QString(63, 'T'));
}

TEST(DialogsTest, TheMessageBoxIsCaptionedWithTheProgramFileName) {
  ScriptedUi script;
  MessageBeep();
  ShowMessage("Done.");
  EXPECT_EQ(script.trace(), (QStringList{"beep", "message:Done."}));
  // Event 0 is the beep, so the message is event 1; its caption is "KOVA.EXE" whatever the title
  // is.
  EXPECT_EQ(script.events()[1].caption, "KOVA.EXE");
}

TEST(DialogsTest, TheInputBoxGivesTheDefaultOnCancelAndAtMost255Characters) {
  ScriptedUi script;
  // The answers are used in the order they are queued: a cancel, an empty answer, then 300
  // characters.
  script.cancelInput();
  script.answerInput("");
  script.answerInput(QString(300, 'n'));
  EXPECT_EQ(InputBox("Cap", "Prompt", "dflt"), "dflt");
  // An empty answer is still an answer and is returned instead of the default.
  EXPECT_EQ(InputBox("Cap", "Prompt", "dflt"), "");
  EXPECT_EQ(InputBox("Cap", "Prompt", ""), QString(255, 'n'));
  EXPECT_EQ(script.lastInputMaxLength(), 255);
  // Every call found a queued answer, so none is counted as unanswered.
  EXPECT_EQ(script.unanswered(), 0);
}

// An exception thrown by an event handler reaches the error box and the program goes on.
class Thrower : public QObject {
 public:
  // QEvent::User throws a std::exception and User + 1 throws a plain int, so the handler is tested
  // both with and without a message to show.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("Boom");
    if (e->type() == QEvent::User + 1) throw 42;
    return QObject::event(e);
  }
};

TEST(ApplicationTest, ExceptionsLeavingEventHandlersEndInTheErrorBox) {
  ScriptedUi script;
  SetApplicationTitle("KOVA");
  Thrower target;
  QEvent user(QEvent::User);
  // sendEvent delivers the event at once, while the posted event below is delivered only by
  // processEvents; the trace keeps that order.
  QCoreApplication::sendEvent(&target, &user);
  QCoreApplication::postEvent(&target, new QEvent(static_cast<QEvent::Type>(QEvent::User + 1)));
  QCoreApplication::processEvents();
  // The int has no message, so its box reads "Unknown error."
  EXPECT_EQ(script.trace(), (QStringList{"error:Boom.", "error:Unknown error."}));
  EXPECT_EQ(script.events()[0].caption, "KOVA");
}

TEST(ApplicationTest, GuardedSlotsReportTheirErrors) {
  ScriptedUi script;
  QPushButton button;
  QObject::connect(&button, &QPushButton::clicked,
                   Guarded([] { throw std::runtime_error("Cannot create file x/y.fnd"); }));
  button.click();
  // A second click shows that the connection still works after the first throw.
  button.click();
  EXPECT_EQ(script.shownTexts(),
            (QStringList{"Cannot create file x/y.fnd.", "Cannot create file x/y.fnd."}));
}

TEST(DialogsTest, FiltersBecomeNameFilters) {
  // A description that already ends with its pattern in parentheses is not given a second copy.
  EXPECT_EQ(FilterToNameFilters("Fund Tables (*.fnd)|*.fnd"), QStringList{"Fund Tables (*.fnd)"});
  // Each "description|patterns" pair becomes one filter, and semicolons between patterns become
  // spaces.
  EXPECT_EQ(FilterToNameFilters("Tables|*.fnd;*.db|All|*"),
            (QStringList{"Tables (*.fnd *.db)", "All (*)"}));
}

TEST(OpenDialogTest, ConfirmingMovesTheCurrentDirectoryAndKeepsTheNameForNextTime) {
  ScriptedUi script;
  QTemporaryDir dir;
  const QString oldCwd = QDir::currentPath();
  const QString file = dir.filePath("GROWTH.fnd");
  OpenDialog dialog;
  dialog.options.title = "Open Fund Table";
  dialog.options.initialFileName = "*.fnd";

  script.cancelFile();
  // A cancel returns false and leaves FileName empty; the initial name "*.fnd" reaches the dialog
  // unchanged.
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), "");
  EXPECT_EQ(script.lastFileDialog().initialFileName, "*.fnd");

  script.answerFile(file);
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), file);
  // The current directory moves to the chosen file's folder. It is compared canonically because
  // the temporary path may go through a symlink.
  EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath());

  script.cancelFile();
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), file);
  // After a cancel, the name from the last confirmed choice is kept, and only its base name is
  // offered to the next dialog.
  EXPECT_EQ(script.lastFileDialog().initialFileName, "GROWTH.fnd");

  // A long path comes back whole.
  const QString deep = dir.path() + "/" + QString(100, 'd') + "/x.fnd";
  // The 100-character folder must exist so that the answered path names a real place.
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/" + QString(100, 'd')));
  script.answerFile(deep);
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), QFileInfo(deep).absoluteFilePath());
  // The current directory is set back so that later tests are not run from the temporary folder.
  QDir::setCurrent(oldCwd);
}

// The real boxes, closed by a timer: what the user sees, with nothing left open.
template <typename Inspect>
void inspectNextModal(Inspect inspect) {
  // With a zero delay, the timer fires once the modal box's own event loop is running, so
  // activeModalWidget is the box. A failed ASSERT leaves only this lambda, not the test.
  QTimer::singleShot(0, [inspect] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    inspect(modal);
    // Rejecting makes the blocking call return. A modal widget that is not a QDialog is not closed
    // here.
    if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
  });
}

// Finds a label by its object name; the boxes are expected to name their labels "text" and "icon".
QLabel* labelNamed(QWidget* box, const char* name) { return box->findChild<QLabel*>(name); }

TEST(QtUiTest, TheMessageBoxHasNoIconAndOneOkButton) {
  QtUi real;
  // An active window in the corner: the box still goes to the middle of the screen.
  QWidget corner;
  corner.setGeometry(0, 0, 200, 100);
  corner.show();
  corner.activateWindow();
  // The box is opened while another window is active, so centring on that window would show up as
  // an offset.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&corner));
  inspectNextModal([](QWidget* box) {
    EXPECT_EQ(box->windowTitle(), "KOVA.EXE");
    ASSERT_NE(labelNamed(box, "text"), nullptr);
    EXPECT_EQ(labelNamed(box, "text")->text(), "Please select a fund table first...");
    EXPECT_EQ(labelNamed(box, "icon"), nullptr);
    const auto buttons = box->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    // The "&" marks the mnemonic letter, so the button reads OK with an underlined O.
    EXPECT_EQ(buttons[0]->text(), "&OK");
    const QPoint offCentre =
        box->frameGeometry().center() - box->screen()->availableGeometry().center();
    // A difference of up to 1 pixel is allowed, for rounding when a size is odd.
    EXPECT_LE(offCentre.manhattanLength(), 1) << "not centred on the screen";
  });
  real.messageBox("KOVA.EXE", "Please select a fund table first...");
}

// A short text does not make the box narrower than its caption with the title bar's icon and
// buttons; a long one is shown whole, leading blanks included.
TEST(QtUiTest, TheMessageBoxFitsItsCaptionAndItsText) {
  QtUi real;
  QFont bold = QApplication::font();
  bold.setBold(true);
  const QString caption = "KOVA.EXE";
  // The padded text checks that leading blanks are kept, and the path checks a text longer than
  // the caption.
  for (const QString text : {QString("             Done."), QString("Done."),
                             QString("Unable to write to /home/someone/.config/kova/KOVA.INI")}) {
    // Capturing by reference is sound here because messageBox below blocks until the box is
    // closed, within the same loop pass.
    inspectNextModal([&](QWidget* box) {
      // The 100 pixels leave room for the title bar's icon and buttons beside the bold caption.
      EXPECT_GE(box->width(), QFontMetrics(bold).horizontalAdvance(caption) + 100) << text.toStdString();
      QLabel* label = labelNamed(box, "text");
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->text(), text);
      EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(text)) << text.toStdString();
      // The layout is fixed: the box cannot be made larger or smaller.
      EXPECT_EQ(box->minimumSize(), box->maximumSize());
    });
    real.messageBox(caption, text);
  }
  // A text wider than the screen wraps and the box stays on the screen.
  const QString longText = QString("The journal /a/very/long/folder/name/FUND.fnd-journal was not applied. ").repeated(6);
  inspectNextModal([&](QWidget* box) {
    QLabel* label = labelNamed(box, "text");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->wordWrap());
    EXPECT_LE(box->width(), box->screen()->availableGeometry().width());
  });
  real.messageBox(caption, longText);
}

TEST(QtUiTest, TheErrorBoxHasAStopIcon) {
  QtUi real;
  inspectNextModal([](QWidget* box) {
    EXPECT_EQ(box->windowTitle(), "KOVA");
    ASSERT_NE(labelNamed(box, "icon"), nullptr);
    // The icon label must hold an actual pixmap, not just exist.
    EXPECT_FALSE(labelNamed(box, "icon")->pixmap().isNull());
    EXPECT_EQ(labelNamed(box, "text")->text(), "Boom.");
  });
  real.errorBox("KOVA", "Boom.");
}

TEST(QtUiTest, TheInputBoxTakes255CharactersAndCancelGivesNothing) {
  QtUi real;
  inspectNextModal([](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), "Create Fund Table");
    auto* edit = w->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->maxLength(), 255);
    EXPECT_EQ(edit->text(), "dflt");
    bool promptShown = false;
    for (QLabel* l : w->findChildren<QLabel*>())
      promptShown |= l->text() == "New fund name (up to 8 chars, no ext.)";
    EXPECT_TRUE(promptShown);
  });
  // The inspector rejects the box, and a rejected input box gives std::nullopt rather than the
  // default.
  EXPECT_EQ(real.inputBox("Create Fund Table", "New fund name (up to 8 chars, no ext.)", "dflt", 255),
            std::nullopt);
}

// A window placed before its first show gets its final size at once: a resize while it is shown
// would make the window manager place its client area instead of its frame.
TEST(WindowPlaceTest, AWindowKeepsTheSizeAndPlaceItWasGivenBeforeItsShow) {
  QDialog window;
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel("A label that asks for some room"));
  PlaceFrame(&window, QPoint(98, 95));
  // WA_Resized shows that the size was fixed before the first show.
  EXPECT_TRUE(window.testAttribute(Qt::WA_Resized));
  const QSize settled = window.size();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.size(), settled);
  EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(98, 95));

  window.hide();
  // Placing again while hidden still puts the frame at the new point after the next show.
  PlaceFrame(&window, QPoint(200, 150));
  window.show();
  EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(200, 150));
  CentreFrameOnScreen(&window);
  const QPoint offCentre = window.frameGeometry().center() - window.screen()->availableGeometry().center();
  EXPECT_LE(offCentre.manhattanLength(), 1);
}

// The question asked before a record is deleted: OK and Cancel, and only OK says yes.
TEST(QtUiTest, TheConfirmationOffersOkAndCancel) {
  QtUi real;
  // Both answers are tried: true clicks OK and false clicks Cancel.
  for (const bool ok : {true, false}) {
    QTimer::singleShot(0, [ok] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), "Confirm");
      EXPECT_EQ(box->text(), "Delete record?");
      EXPECT_EQ(box->icon(), QMessageBox::Question);
      EXPECT_EQ(box->buttons().size(), 2);
      box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(real.confirmBox("Confirm", "Delete record?"), ok);
  }
  ScriptedUi script;
  script.answerConfirm(true);
  EXPECT_TRUE(ConfirmOkCancel("Delete record?"));
  // Only one answer was queued, so the second call finds none and gets false.
  EXPECT_FALSE(ConfirmOkCancel("Delete record?")) << "an unanswered question is cancelled";
  EXPECT_EQ(script.trace(), (QStringList{"confirm:Delete record?", "confirm:Delete record?"}));
  // The count is of calls that found no queued answer: here, the second call.
  EXPECT_EQ(script.unanswered(), 1);
}

TEST(QtUiTest, ThePrintDialogOffersNoRangeSelectionOrFileAndCancelLeavesThePrinter) {
  QtUi real;
  QPrinter printer;
  printer.setPageOrientation(QPageLayout::Landscape);
  const QString name = printer.printerName();
  inspectNextModal([](QWidget* w) {
    auto* dialog = qobject_cast<QPrintDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintPageRange));
    EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintSelection));
    EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintToFile));
    EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintCurrentPage));
    // What a user changes in the dialog before cancelling stays there.
    dialog->printer()->setPageOrientation(QPageLayout::Portrait);
  });
  EXPECT_FALSE(real.printDialog(printer, nullptr));
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
  EXPECT_EQ(printer.printerName(), name);
}

TEST(ScriptedUiTest, APrintDialogNobodyAnsweredIsCancelled) {
  ScriptedUi script;
  QPrinter printer;
  // A print answer is a function that changes the printer, as a user would in the dialog, and the
  // call then returns true.
  script.answerPrint([](QPrinter& p) { p.setCopyCount(3); });
  EXPECT_TRUE(ShowPrintDialog(printer, nullptr));
  EXPECT_EQ(printer.copyCount(), 3);
  // Nothing more is queued, so this call is cancelled and leaves the copy count at 3.
  EXPECT_FALSE(ShowPrintDialog(printer, nullptr));
  EXPECT_EQ(script.unanswered(), 1);
  EXPECT_EQ(script.trace(), (QStringList{"print", "print"}));
}

}  // namespace
