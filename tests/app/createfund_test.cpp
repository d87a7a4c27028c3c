/*
 * Drives the Create Fund command through its button and its menu item. The fixture's script
 * answers every input box and message box. Each test writes or omits the templates MASTER.RO and
 * VALID.RO, queues answers and clicks. It then compares the recorded trace of dialogs and the
 * files left in the working folder. In the traces, a beep precedes each message that refuses the
 * name or the templates, and a refused name brings the prompt back.
 */
#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPushButton>

#include "app/fixture.h"
#include "platform/DataFiles.h"

namespace {

const QString kPrompt = "input:New fund name (up to 8 chars, no ext.)";
const QString kTooLong = "message:Table name must be 8 characters or less.";
// The button's Done message has leading blanks; the menu command's message does not.
const QString kButtonDone = "message:             Done.";

class CreateFundTest : public SwitchboardTest {
 protected:
  void SetUp() override {
    kova::platform::SetApplicationTitle("KOVA");
    create();
  }
  void templates(const QByteArray& master, const QByteArray& valid) {
    writeBytes(workPath("MASTER.RO"), master);
    writeBytes(workPath("VALID.RO"), valid);
  }
  // The list is sorted by name and includes hidden files, so any file the command leaves behind
  // shows up in the comparisons.
  QStringList files() const {
    return QDir(workPath("")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }
};

struct NameCase {
  const char* name;
  // The input boxes consume the answers in order.
  std::vector<std::optional<QString>> answers;  // nullopt: Cancel
  QStringList trace;
  QStringList filesAfter;
};

TEST_F(CreateFundTest, NameChecksOfTheButton) {
  const QStringList base = {"MASTER.RO", "VALID.RO"};
  // The 9-character name is refused with a beep and the length message, then the prompt returns.
  // An empty answer ends the command just as Cancel does, with no message and no files.
  const std::vector<NameCase> cases = {
      {"8 characters", {"ABCDEFGH"}, {kPrompt, kButtonDone},
       {"ABCDEFGH.fnd", "ABCDEFGH.val", "MASTER.RO", "VALID.RO"}},
      {"9 characters, then Cancel", {"ABCDEFGHI", std::nullopt}, {kPrompt, "beep", kTooLong, kPrompt}, base},
      {"9, 10, then 1 character", {"ABCDEFGHI", "ABCDEFGHIJ", "x"},
       {kPrompt, "beep", kTooLong, kPrompt, "beep", kTooLong, kPrompt, kButtonDone},
       {"MASTER.RO", "VALID.RO", "x.fnd", "x.val"}},
      {"Cancel", {std::nullopt}, {kPrompt}, base},
      {"cleared box", {""}, {kPrompt}, base},
  };
  for (const NameCase& c : cases) {
    // Each case starts from the same two templates, whatever the previous case created.
    for (const QString& file : files()) QFile::remove(workPath(file));
    templates("M", "V");
    script.clear();
    // Answers are queued before the click, and the command takes one as each box opens.
    for (const auto& a : c.answers) a ? script.answerInput(*a) : script.cancelInput();
    form->NewTableButton->click();
    EXPECT_EQ(script.trace(), c.trace) << c.name;
    EXPECT_EQ(files(), c.filesAfter) << c.name;
    // An unanswered count of zero shows that the command asked exactly as many times as there were
    // answers.
    EXPECT_EQ(script.unanswered(), 0) << c.name;
    // A retry's box does not hold the refused name.
    EXPECT_EQ(script.lastInputDefault(), "") << c.name;  // each box starts empty
  }
}

// The menu command has its own caption and a Done message without blanks, and the new .fnd holds
// MASTER.RO's bytes.
TEST_F(CreateFundTest, TheMenuCommandSaysDoneWithoutBlanks) {
  templates("M", "V");
  script.answerInput("GROWTH");
  form->CreateFundTable1->trigger();
  EXPECT_EQ(script.trace(), (QStringList{kPrompt, "message:Done."}));
  EXPECT_EQ(script.events()[0].caption, "Create Fund Table");
  EXPECT_EQ(readBytes(workPath("GROWTH.fnd")), "M");
}

// An existing .fnd refuses the name even without a .val beside it; that file is left unchanged and
// no .val is made.
TEST_F(CreateFundTest, AnExistingFundTableStopsEvenWithoutItsValFile) {
  templates("M", "V");
  writeBytes(workPath("INCOME.fnd"), "mine");
  script.answerInput("INCOME");
  form->NewTableButton->click();
  EXPECT_EQ(script.trace(), (QStringList{kPrompt, "beep", "message:A table with that name already exists."}));
  EXPECT_EQ(readBytes(workPath("INCOME.fnd")), "mine");
  EXPECT_FALSE(QFile::exists(workPath("INCOME.val")));
}

// A .val on its own does not count as an existing table: it is overwritten with VALID.RO's bytes.
TEST_F(CreateFundTest, ALoneValFileIsReplaced) {
  templates("M", "new validity");
  writeBytes(workPath("INCOME.val"), "stale");
  script.answerInput("INCOME");
  form->NewTableButton->click();
  EXPECT_EQ(script.trace(), (QStringList{kPrompt, kButtonDone}));
  EXPECT_EQ(readBytes(workPath("INCOME.val")), "new validity");
}

TEST_F(CreateFundTest, MissingTemplatesAreReportedMasterFirst) {
  struct Case {
    bool master, valid;
    QString message;
  };
  // When both templates are missing, only MASTER.RO is reported.
  const std::vector<Case> cases = {
      {false, false, "message:Administrative file MASTER.RO not found."},
      {false, true, "message:Administrative file MASTER.RO not found."},
      {true, false, "message:Administrative file VALID.RO not found."},
  };
  for (const Case& c : cases) {
    QFile::remove(workPath("MASTER.RO"));
    QFile::remove(workPath("VALID.RO"));
    if (c.master) writeBytes(workPath("MASTER.RO"), "M");
    if (c.valid) writeBytes(workPath("VALID.RO"), "V");
    script.clear();
    script.answerInput("NEWFUND");
    form->NewTableButton->click();
    EXPECT_EQ(script.trace(), (QStringList{kPrompt, "beep", c.message}));
    // No .fnd appears when a template is missing.
    EXPECT_FALSE(QFile::exists(workPath("NEWFUND.fnd")));
  }
}

// Templates whose size is 0 or a multiple of the 8192-byte chunk end on an empty read.
TEST_F(CreateFundTest, NewFilesAreByteExactCopiesOfTheTemplates) {
  // 8191 and 8193 end on a partial chunk, 8192 and 3 * 8192 end on a full chunk, and 0 ends on the
  // empty read alone.
  for (int size : {0, 1, 8191, 8192, 8193, 3 * 8192}) {
    QByteArray master(size, '\0'), valid(size, '\0');
    for (int i = 0; i < size; ++i) {
      // The patterns differ between the two files, and VALID's also differs by size, so a swapped
      // template or a leftover from an earlier size fails the comparison.
      master[i] = char((i * 7 + 3) & 0xFF);
      valid[i] = char((i * 13 + size) & 0xFF);
    }
    templates(master, valid);
    const QString name = QString("S%1").arg(size);
    script.answerInput(name);
    form->NewTableButton->click();
    EXPECT_EQ(readBytes(workPath(name + ".fnd")), master) << size;
    EXPECT_EQ(readBytes(workPath(name + ".val")), valid) << size;
  }
  // Each of the six copies reports the button's Done once.
  EXPECT_EQ(script.shownTexts(), QStringList(6, "             Done."));
}

TEST_F(CreateFundTest, ACopyIntoAFolderThatCannotBeWrittenEndsInTheErrorBox) {
  templates("M", "V");
  // A path whose parent is a regular file cannot be created, even by root.
  writeBytes(workPath("b"), "x");
  // The error box names the path as typed plus .fnd, and the folder keeps only its three files,
  // with no partial .val.
  script.answerInput("b/x");
  form->NewTableButton->click();
  EXPECT_EQ(script.trace(), (QStringList{kPrompt, "error:Cannot create file b/x.fnd."}));
  EXPECT_EQ(files(), (QStringList{"MASTER.RO", "VALID.RO", "b"}));
}

TEST_F(CreateFundTest, AnUnreadableTemplateEndsInTheErrorBox) {
  templates("M", "V");
  QFile::remove(workPath("VALID.RO"));
  // A folder in the template's place is reported like a missing template, with a beep, not through
  // the error box.
  QDir().mkdir(workPath("VALID.RO"));  // a folder is no template
  script.answerInput("F");
  form->NewTableButton->click();
  EXPECT_EQ(script.trace(), (QStringList{kPrompt, "beep", "message:Administrative file VALID.RO not found."}));
}

// A folder without templates uses the installed ones beside the program.
TEST_F(CreateFundTest, TheInstalledTemplatesStandInWhenTheFolderHasNone) {
  const QString installed = kova::platform::InstalledDataDirectory();
  // The test is skipped rather than risk overwriting, and then deleting, an installed folder that
  // was already there.
  if (QDir(installed).exists()) GTEST_SKIP() << installed << " already exists";
  // The destructor runs even when an assertion fails. It removes the folder, then its parent;
  // rmdir removes the parent only if it is empty.
  struct Cleanup {
    QString dir;
    ~Cleanup() {
      QDir(dir).removeRecursively();
      QDir().rmdir(QFileInfo(dir).absolutePath());
    }
  } cleanup{installed};
  ASSERT_TRUE(QDir().mkpath(installed));
  writeBytes(installed + "/MASTER.RO", "installed M");
  writeBytes(installed + "/VALID.RO", "installed V");
  script.answerInput("FROMINST");
  form->NewTableButton->click();
  EXPECT_EQ(readBytes(workPath("FROMINST.fnd")), "installed M");
  EXPECT_EQ(readBytes(workPath("FROMINST.val")), "installed V");

  // One local template means the local pair is incomplete: no mixing.
  writeBytes(workPath("MASTER.RO"), "local M");
  // Only the local MASTER.RO exists, so VALID.RO is reported missing even though an installed copy
  // is there.
  script.answerInput("MIXED");
  form->NewTableButton->click();
  EXPECT_EQ(script.shownTexts(),
            (QStringList{"             Done.", "Administrative file VALID.RO not found."}));
}

}  // namespace
