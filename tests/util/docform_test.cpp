// The documentation viewer on a documentation table of the test's own, in a working folder of its
// own: the two parts and the button states, what the memo shows, a table that is missing or
// unreadable, and that the table is never written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "dataset/table.h"
#include "dbwidgets/DBMemo.h"
#include "ledger/templates.h"
#include "platform/ScriptedUi.h"
#include "support/temp_dir.h"
#include "util/Docform.h"

namespace {

const std::string kPartOne = "PART I: PROGRAM USAGE\nHow to use it.";
const std::string kPartTwo = "PART II: ADDITIONAL INFORMATION\nThe rest.";

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class DocumentFormTest : public ::testing::Test {
 protected:
  DocumentFormTest() : oldCwd_(QDir::currentPath()) {
    QDir::setCurrent(QString::fromStdString(dir_.path().string()));
  }
  ~DocumentFormTest() override {
    form.reset();
    QDir::setCurrent(oldCwd_);
  }

  QString file(const char* name) const { return QString::fromStdString(dir_.file(name)); }
  void writeDocumentation(const std::vector<std::string>& parts) {
    kova::writeDocumentationTable(dir_.path().string(), parts);
  }
  TDocumentForm& create() {
    form = std::make_unique<TDocumentForm>();
    return *form;
  }
  // Shows the viewer as its commands do and waits until it is the active window.
  void open() {
    form->ShowDocumentation();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  // Makes another window active and then the viewer again, as a user clicking away and back does.
  void reactivate() {
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  // The documentation command of another window (the switchboard's F1) while the viewer is up.
  void askFromAnotherWindow() {
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    form->ShowDocumentation();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  QString shown() const { return form->DBMemo1->toPlainText(); }
  // "I" when Part I's button is the disabled one, "II" for Part II's, "?" otherwise.
  QString buttons() const {
    const bool usage = form->UsageBtn->isEnabled(), additional = form->AdditionalBtn->isEnabled();
    return !usage && additional ? "I" : usage && !additional ? "II" : "?";
  }

  kova::test::TempDir dir_;
  QString oldCwd_;
  kova::platform::ScriptedUi script;
  std::unique_ptr<TDocumentForm> form;
};

TEST_F(DocumentFormTest, TheWindowAsLaidOut) {
  TDocumentForm& f = create();
  EXPECT_EQ(f.windowTitle(), "KOVA:  Documentation");
  EXPECT_FALSE(f.isModal());
  EXPECT_EQ(f.UsageBtn->text(), "Program Usage");
  EXPECT_EQ(f.UsageBtn->toolTip(), "Documentation, Part I");
  EXPECT_EQ(f.AdditionalBtn->text(), "Additional Information");
  EXPECT_EQ(f.AdditionalBtn->toolTip(), "Documentation, Part II");
  EXPECT_EQ(f.OKBtn1->toolTip(), "Close Window");
  EXPECT_EQ(f.Label1->text(), "KOVA");
  EXPECT_EQ(f.DBMemo1->geometry(), QRect(18, 52, 577, 353));
  EXPECT_FALSE(f.UsageBtn->isEnabled()) << "Part I's button starts disabled";
  for (QWidget* w : {static_cast<QWidget*>(f.UsageBtn), static_cast<QWidget*>(f.AdditionalBtn),
                     static_cast<QWidget*>(f.OKBtn1), static_cast<QWidget*>(f.DBMemo1)})
    EXPECT_FALSE(w->focusPolicy() & Qt::TabFocus) << w->objectName().toStdString();
}

// Showing lands on Part I; the buttons switch between the parts, the button of the part on show
// being the disabled one; every return to the viewer lands on Part I again; OK hides the viewer,
// and the next showing is on Part I.  Nothing of it writes to the table.
TEST_F(DocumentFormTest, TheTwoPartsAndTheButtons) {
  writeDocumentation({kPartOne, kPartTwo, "a third record, never shown"});
  const QByteArray table = readAll(file("admin.ro")), memo = readAll(file("admin.MB"));
  const QDateTime stamp = QFileInfo(file("admin.ro")).lastModified();
  const QByteArray journal = readAll(file("admin.ro-journal"));
  TDocumentForm& f = create();
  open();
  EXPECT_EQ(shown().toStdString(), kPartOne);
  EXPECT_EQ(buttons(), "I");
  EXPECT_TRUE(f.DBMemo1->isReadOnly());

  QTest::mouseClick(f.AdditionalBtn, Qt::LeftButton);
  EXPECT_EQ(shown().toStdString(), kPartTwo);
  EXPECT_EQ(buttons(), "II");
  QTest::mouseClick(f.AdditionalBtn, Qt::LeftButton);  // disabled: no further record
  EXPECT_EQ(shown().toStdString(), kPartTwo);
  QTest::mouseClick(f.UsageBtn, Qt::LeftButton);
  EXPECT_EQ(shown().toStdString(), kPartOne);
  EXPECT_EQ(buttons(), "I");

  QTest::mouseClick(f.AdditionalBtn, Qt::LeftButton);
  reactivate();
  EXPECT_EQ(shown().toStdString(), kPartOne);
  EXPECT_EQ(buttons(), "I");

  // Typing into the text changes nothing.
  f.DBMemo1->setFocus();
  QTest::keyClicks(f.DBMemo1, "xyz");
  QTest::keyClick(f.DBMemo1, Qt::Key_Delete);
  QTest::mouseClick(f.AdditionalBtn, Qt::LeftButton);
  EXPECT_EQ(shown().toStdString(), kPartTwo);
  EXPECT_EQ(f.Table1.state(), kova::DataSetState::Browse);

  QTest::mouseClick(f.OKBtn1, Qt::LeftButton);
  EXPECT_FALSE(f.isVisible());
  EXPECT_TRUE(f.Table1.active()) << "the table stays open";
  open();
  EXPECT_EQ(shown().toStdString(), kPartOne);
  EXPECT_EQ(buttons(), "I");

  form.reset();
  EXPECT_EQ(readAll(file("admin.ro")), table);
  EXPECT_EQ(readAll(file("admin.MB")), memo);
  EXPECT_EQ(QFileInfo(file("admin.ro")).lastModified(), stamp);
  EXPECT_EQ(readAll(file("admin.ro-journal")), journal);
  EXPECT_TRUE(script.events().empty());
}

// With one record "Additional Information" finds no second one: Part I stays on show while
// its button is enabled.
TEST_F(DocumentFormTest, AOneRecordTableKeepsShowingPartOne) {
  writeDocumentation({kPartOne});
  TDocumentForm& f = create();
  open();
  QTest::mouseClick(f.AdditionalBtn, Qt::LeftButton);
  EXPECT_EQ(shown().toStdString(), kPartOne);
  EXPECT_EQ(buttons(), "II");
  QTest::mouseClick(f.UsageBtn, Qt::LeftButton);
  EXPECT_EQ(shown().toStdString(), kPartOne);
  EXPECT_EQ(buttons(), "I");
  EXPECT_TRUE(script.events().empty());
}

// A documentation table that cannot be opened is reported once in the error box: the viewer
// stays up with an empty text and the buttons as for Part I, returning to it (as from the error
// box) reports nothing more, and asking for the documentation again tries the table again.
TEST_F(DocumentFormTest, AMissingOrUnreadableTableGoesToTheErrorBox) {
  struct Case {
    const char* name;
    QByteArray content;  // empty: no file
    const char* message;
  } cases[] = {
      {"missing", {}, "Cannot open admin.ro: No such file or directory."},
      {"not a table", QByteArray(4096, 'x'), "admin.ro is not a readable Paradox table: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(file("admin.ro"));
    QFile::remove(file("admin.MB"));
    if (!c.content.isEmpty()) {
      QFile f(file("admin.ro"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.content);
    }
    script.clear();
    TDocumentForm& f = create();
    open();
    ASSERT_EQ(script.events().size(), 1u) << script.trace().join(" | ").toStdString();
    EXPECT_EQ(script.events()[0].kind, kova::platform::ScriptedUi::Kind::Error);
    EXPECT_TRUE(script.events()[0].text.startsWith(c.message)) << script.events()[0].text.toStdString();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(buttons(), "I");
    QTest::mouseClick(f.AdditionalBtn, Qt::LeftButton);
    EXPECT_EQ(buttons(), "II");
    reactivate();
    EXPECT_EQ(script.events().size(), 1u) << "a return to the viewer does not report it again";
    if (c.content.isEmpty()) EXPECT_FALSE(QFileInfo::exists(file("admin.ro"))) << "nothing was made";
    else EXPECT_EQ(readAll(file("admin.ro")), c.content) << "nothing was written";

    // Once the table is there, asking for the documentation again shows it.
    QFile::remove(file("admin.ro"));
    writeDocumentation({kPartOne, kPartTwo});
    reactivate();
    EXPECT_EQ(shown(), "") << "a mere return does not try again";
    askFromAnotherWindow();
    EXPECT_EQ(shown().toStdString(), kPartOne);
    EXPECT_EQ(script.events().size(), 1u);
    form.reset();
  }
}

// Picking a fund table elsewhere makes its folder the current one; the documentation is still
// found in the folder the program started in.
TEST_F(DocumentFormTest, TheDocumentationIsFoundAfterTheCurrentFolderChanged) {
  writeDocumentation({kPartOne, kPartTwo});
  create();
  kova::test::TempDir elsewhere;
  QDir::setCurrent(QString::fromStdString(elsewhere.path().string()));
  open();
  EXPECT_EQ(shown().toStdString(), kPartOne);
  EXPECT_TRUE(script.events().empty());
}

}  // namespace
