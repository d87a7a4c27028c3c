/*
 * Checks the switchboard's recent-table list: six places in MRUList, the numbered File-menu items
 * and separator that MRUDisplay derives from them, MRUUpdate's move-to-front rule, and the round
 * trip through the [MRU] section of the settings file. The switchboard reads that file when
 * created and writes it when destroyed. Tests either seed the file with writeIni before create()
 * or set MRUList directly, then inspect the list, the menu items or the file that destroy() wrote.
 */
#include <QAction>
#include <QLineEdit>

#include "app/fixture.h"

namespace {

// An empty QString marks a free place.
const QString E;  // a free place

TEST_F(SwitchboardTest, AFirstRunStartsWithAnEmptyListAndHiddenItems) {
  TAppForm1& f = create();
  // Without a settings file the list still has six places, all free.
  EXPECT_EQ(f.MRUList, QStringList(6, E));
  for (QAction* item : f.MRU) EXPECT_FALSE(item->isVisible());
  EXPECT_FALSE(f.MRUSeparator->isVisible());
  EXPECT_TRUE(f.N1->isVisible());
}

struct UpdateCase {
  const char* name;
  QStringList before;
  QStringList opened;
  QStringList after;
};

TEST_F(SwitchboardTest, MRUUpdateKeepsSixEntriesNewestFirst) {
  const QStringList empty(6, E);
  const std::vector<UpdateCase> cases = {
      {"A, B, A", empty, {"A", "B", "A"}, {"A", "B", E, E, E, E}},
      {"seven tables", empty, {"1", "2", "3", "4", "5", "6", "7"}, {"7", "6", "5", "4", "3", "2"}},
      {"already first", {"A", "B", "C", E, E, E}, {"A"}, {"A", "B", "C", E, E, E}},
      {"letter case", {"a.fnd", E, E, E, E, E}, {"A.FND"}, {"A.FND", "a.fnd", E, E, E, E}},
      {"from the middle", {"A", "B", "C", "D", "E", "F"}, {"D"}, {"D", "A", "B", "C", "E", "F"}},
      // The last entry is never compared: a copy there survives, and the path stands twice.
      {"last and earlier copy", {"B", "P", "C", "D", "E", "P"}, {"P"}, {"P", "B", "C", "D", "E", "P"}},
      {"only in the last place", {"A", "B", "C", "D", "E", "P"}, {"P"}, {"P", "A", "B", "C", "D", "E"}},
  };
  // One form serves every case, and each case overwrites MRUList first, so earlier cases cannot
  // leak into later ones.
  TAppForm1& f = create();
  for (const UpdateCase& c : cases) {
    f.MRUList = c.before;
    for (const QString& path : c.opened) f.MRUUpdate(path);
    EXPECT_EQ(f.MRUList, c.after) << c.name;
  }
}

TEST_F(SwitchboardTest, EachRecentItemIsDecidedByItsOwnEntry) {
  // Key 1 is empty in the file, yet item 3 is still shown; the menu text is "&", the place plus
  // one, a blank and the path.
  writeIni("[MRU]\n0=/f/a.fnd\n1=\n2=C:\\FUNDS\\C.FND\n");
  TAppForm1& f = create();
  EXPECT_EQ(f.MRUList, (QStringList{"/f/a.fnd", E, "C:\\FUNDS\\C.FND", E, E, E}));
  EXPECT_EQ(f.MRU[0]->text(), "&1 /f/a.fnd");
  EXPECT_EQ(f.MRU[2]->text(), "&3 C:\\FUNDS\\C.FND");
  const std::vector<bool> shown = {true, false, true, false, false, false};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(f.MRU[k]->isVisible(), shown[k]) << k;
  EXPECT_TRUE(f.MRUSeparator->isVisible());

  // With the head empty the separator goes, whatever follows.
  f.MRUList = {E, "/x.fnd", E, E, E, E};
  f.MRUDisplay(&f);
  EXPECT_FALSE(f.MRUSeparator->isVisible());
  EXPECT_TRUE(f.MRU[1]->isVisible());
}

TEST_F(SwitchboardTest, ChoosingARecentItemOnlyFillsTheEditBox) {
  writeIni("[MRU]\n0=/f/a.fnd\n1=\n2=/no/longer/there.fnd\n");
  TAppForm1& f = create();
  const QStringList before = f.MRUList;
  f.TableNameEdit1->setText("typed");
  // Triggering an item only copies its path, without opening it, checking that it exists or
  // changing the list.
  f.MRU[1]->trigger();  // an empty place changes nothing
  EXPECT_EQ(f.TableNameEdit1->text(), "typed");
  f.MRU[2]->trigger();
  EXPECT_EQ(f.TableNameEdit1->text(), "/no/longer/there.fnd");
  f.MRU[0]->trigger();
  EXPECT_EQ(f.TableNameEdit1->text(), "/f/a.fnd");
  EXPECT_EQ(f.MRUList, before);
  EXPECT_TRUE(script.events().empty());
}

TEST_F(SwitchboardTest, TheListSurvivesARunInTheSettingsFile) {
  create();
  form->MRUUpdate("/home/u/old.fnd");
  form->MRUUpdate("C:\\KOVA\\A,B;C.FND");
  destroy();
  // All six keys are written, empty ones included, and commas and semicolons in a path are written
  // as they stand, without quotes.
  EXPECT_EQ(readIni(), "[MRU]\n0=C:\\KOVA\\A,B;C.FND\n1=/home/u/old.fnd\n2=\n3=\n4=\n5=\n");

  TAppForm1& again = create();
  EXPECT_EQ(again.MRUList, (QStringList{"C:\\KOVA\\A,B;C.FND", "/home/u/old.fnd", E, E, E, E}));
  EXPECT_EQ(again.MRU[1]->text(), "&2 /home/u/old.fnd");
}

TEST_F(SwitchboardTest, AHandEditedFileIsReadAndItsOtherLinesKept) {
  // The file has CRLF line endings, a comment, another section, a lowercase section name, and
  // blanks and quotes around key and value; the quotes and blanks are stripped on reading.
  writeIni("; edited by hand\r\n[Other]\r\nkey=1\r\n\r\n[mru]\r\n  0 = \"/q/a.fnd\" \r\n5=/x/"
           + QByteArray(300, 'p') + "\r\n");
  TAppForm1& f = create();
  EXPECT_EQ(f.MRUList[0], "/q/a.fnd");
  EXPECT_EQ(f.MRUList[5], "/x/" + QString(300, 'p')) << "paths are kept whole";
  destroy();
  const QByteArray text = readIni();
  // The entry the run did not change keeps the user's own spelling.
  EXPECT_TRUE(text.startsWith("; edited by hand\r\n[Other]\r\nkey=1\r\n\r\n[mru]\r\n  0 = \"/q/a.fnd\" \r\n"))
      << text.constData();
  // Key 1, missing from the file, is written with the file's CRLF line endings.
  EXPECT_TRUE(text.contains("\r\n1=\r\n")) << text.constData();
}

TEST_F(SwitchboardTest, LongPathsSurviveTheListWhole) {
  const QString deep = "/home/user/Documents/Personal Finance/Mutual Funds/Retirement accounts/" + QString(300, 'q') + "/FUND.fnd";
  // A path over 300 characters passes through the update, the write, the read and the menu text
  // without being shortened.
  create().MRUUpdate(deep);
  destroy();
  EXPECT_EQ(create().MRUList.first(), deep);
  EXPECT_EQ(form->MRU[0]->text(), "&1 " + deep);
}

TEST_F(SwitchboardTest, AFailedWriteAtTheEndIsReportedInTheErrorBox) {
  kova::platform::SetApplicationTitle("KOVA");
  writeBytes(workPath("blocker"), "a file, not a folder");
  // XDG_CONFIG_HOME points at a regular file, so the kova folder cannot be made; the failure shows
  // only when destroy() writes.
  EnvGuard unwritable("XDG_CONFIG_HOME", workPath("blocker").toUtf8());
  create();
  form->MRUUpdate("/a.fnd");
  destroy();
  // The message says where the file should have gone.
  EXPECT_EQ(script.trace(), QStringList{"error:Unable to write to " + workPath("blocker") + "/kova/KOVA.INI."});
  // The error box's caption is the title set before create().
  EXPECT_EQ(script.events()[0].caption, "KOVA");
}

}  // namespace
