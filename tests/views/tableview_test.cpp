/*
 * Tests for the table view window, each opened from the switchboard through the fixture's
 * openAndRun. openAndRun fills in the table name, registers a body to run while the view is shown,
 * and clicks the View button. When the body returns, the view closes its table. stored() then
 * reads the file back to check what was actually written. The script's trace records dialogs,
 * errors and beeps, so an empty trace means none appeared.
 */
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QToolButton>

#include "dataset/error.h"
#include "viewfixture.h"

namespace {

using kova::DataSetState;
using kova::testing::Entry;

TEST_F(ViewTest, AMissingTableIsNotViewedAndTheStoresMessageSaysWhy) {
  // The test first opens the missing table itself to capture the exact exception text, so the
  // expected error message does not depend on the wording of the table's error.
  const QString missing = workPath("GONE.fnd");
  std::string reason;
  try {
    kova::Table t;
    t.setTableName(missing.toStdString());
    t.open();
  } catch (const std::exception& e) {
    reason = e.what();
  }
  // If opening the missing file did not throw, the message comparison below would test nothing.
  ASSERT_FALSE(reason.empty());
  form->TableNameEdit1->setText(missing);
  form->ViewBtn1->click();  // a view shown here would never close
  // The expected text has two spaces after the colon and ends with the table's own reason and a
  // period.
  EXPECT_EQ(script.trace(),
            QStringList{"error:The table could not be viewed:  " + QString::fromStdString(reason) + "."});
  ASSERT_NE(DllForm1, nullptr) << "the window was made and stays";
  EXPECT_FALSE(DllForm1->isVisible());
}

// The same window serves every opening; closing it closes its table and redraws the switchboard's
// recent list.
TEST_F(ViewTest, OpeningClosingAndOpeningAnotherTableInTheSameWindow) {
  const QString first = fundOf(3, "FIRST.fnd");
  TDllForm1* window = nullptr;
  // The window is kept so the second opening can prove the same TDllForm1 instance is reused.
  openAndRun(first, [&](TDllForm1& view) {
    window = &view;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    EXPECT_EQ(view.windowTitle(), "KOVA:  Table View");
    EXPECT_EQ(view.Client->size(), QSize(624, 420));
    EXPECT_EQ(view.TableNameLabel->text(), "FIRST.fnd");
    EXPECT_EQ(view.RecNoLabel->text(), "Record No.  1");
    EXPECT_EQ(view.EditFieldLabel->text(), "Edit Cell");
    EXPECT_TRUE(view.GoLightImage->isVisible());
    EXPECT_FALSE(view.StopLightImage->isVisible());
    EXPECT_EQ(view.DBGrid1->model()->rowCount(), 3);
    // Opening starts on the first record's first column with the grid focused.
    EXPECT_EQ(view.DBGrid1->currentIndex(), view.DBGrid1->model()->index(0, 0));
    EXPECT_EQ(QApplication::focusWidget(), view.DBGrid1);
    EXPECT_EQ(view.DBGrid1->model()->headerData(13, Qt::Horizontal).toString(), "Avg Cost per Share");
  });
  // Checked after openAndRun returns, when the view has closed; the table must be inactive by
  // then.
  EXPECT_FALSE(DllForm1->Table1.active());
  // The opened path became the first recent entry, with "&1 " as its accelerator prefix.
  EXPECT_EQ(form->MRU[0]->text(), "&1 " + first);
  EXPECT_TRUE(form->MRU[0]->isVisible()) << "redrawn when the view closed";

  // An empty table opens like any other.
  const QString empty = fund("EMPTY.fnd", {});
  openAndRun(empty, [&](TDllForm1& view) {
    EXPECT_EQ(&view, window);
    EXPECT_EQ(view.Table1.tableName(), empty.toStdString());
    EXPECT_EQ(view.DBGrid1->model()->rowCount(), 0);
    EXPECT_EQ(view.RecNoLabel->text(), "No records");
    // On an empty table, Down starts a new record (Insert state) rather than moving.
    QTest::keyClick(view.DBGrid1, Qt::Key_Down);  // the first record of an empty table
    EXPECT_EQ(view.Table1.state(), DataSetState::Insert);
    EXPECT_EQ(view.RecNoLabel->text(), "New record");
  });
  // The new record was never changed, so closing leaves the file with zero records.
  EXPECT_EQ(stored(empty).size(), 0u) << "the untouched new record was dropped";

  // The Views menu leaves the list alone, and the close redraws it all the same.
  form->MRUList[0] = "/redrawn/on/close.fnd";
  form->TableNameEdit1->setText(first);
  // The body does nothing, so the view closes as soon as it is shown.
  whileTableViewShown([](TDllForm1&) {});
  form->TableView1->trigger();
  EXPECT_EQ(form->MRU[0]->text(), "&1 /redrawn/on/close.fnd");
  EXPECT_EQ(script.trace(), QStringList{});
}

TEST_F(ViewTest, TheEditCellIndicatorTellsEntryColumnsFromDerivedOnes) {
  openAndRun(fundOf(2), [&](TDllForm1& view) {
    // Columns 0 to 13 cover every grid column, from the first to "Avg Cost per Share".
    for (int column = 0; column < 14; ++column) {
      view.DBGrid1->setSelectedIndex(column);
      const std::string name = view.DBGrid1->selectedField()->name();
      const bool derived = kova::isDerivedField(name);
      SCOPED_TRACE(name);
      EXPECT_EQ(view.EditFieldLabel->text(), derived ? "Non-edit Cell" : "Edit Cell");
      EXPECT_EQ(view.EditFieldLabel->palette().color(QPalette::WindowText),
                derived ? QColor(128, 128, 128) : QColor(255, 255, 255));
      EXPECT_EQ(view.StopLightImage->isVisible(), derived);
      EXPECT_EQ(view.GoLightImage->isVisible(), !derived);
    }
    // The loop leaves column 13, a derived one, selected for the activation check below.
    EXPECT_EQ(view.DBGrid1->selectedIndex(), 13);
    // Activation changes the indicator only on the "Transaction Date" column.
    view.FormActivate();
    EXPECT_EQ(view.EditFieldLabel->text(), "Non-edit Cell");
    // ShowNonEditCell forces the non-edit indicator on column 0, so the "Edit Cell" after
    // FormActivate shows that activation reset it.
    view.DBGrid1->setSelectedIndex(0);
    view.ShowNonEditCell();
    view.FormActivate();
    EXPECT_EQ(view.EditFieldLabel->text(), "Edit Cell");
  });
}

TEST_F(ViewTest, TypingIntoSelfTakesTheYesAndNoTextsAndRefusesOthers) {
  const QString path = fundOf(1);
  openAndRun(path, [&](TDllForm1& view) {
    // Column 2 is "Self". Each case types into it and checks what the cell then shows.
    view.DBGrid1->setSelectedIndex(2);
    struct Case {
      QString typed;
      QString shown;
      const char* error;
    };
    const Case cases[] = {{"n", "N", nullptr}, {"y", "Y", nullptr}, {"N", "N", nullptr}, {"", "", nullptr},
                          {"Y", "Y", nullptr}, {"Yes", "Y", "'Yes' is not a valid boolean value for field 'Self'."}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.typed.toStdString());
      script.clear();
      typeIntoCell(view, c.typed);
      EXPECT_EQ(cell(view, 0, 2), c.shown);
      EXPECT_EQ(script.shownTexts(), c.error ? QStringList{c.error} : QStringList{});
      // Even a refused entry leaves the record in Edit; nothing is posted until the navigator's
      // Post.
      EXPECT_EQ(view.Table1.state(), DataSetState::Edit);
    }
    view.DBNavigator1->BtnClick(kova::DBNavigator::Post);
  });
  // The last accepted entry was "Y", so the posted value is true.
  EXPECT_TRUE(stored(path)[0][2].asLogical());
}

// A derived column takes what is typed; the next recalculation rewrites it.
TEST_F(ViewTest, TypingIntoADerivedColumnIsStored) {
  const QString path = fundOf(2);
  openAndRun(path, [&](TDllForm1& view) {
    view.DBGrid1->setSelectedIndex(10);  // "Share Balance"
    typeIntoCell(view, "1234.5");
    EXPECT_EQ(view.EditFieldLabel->text(), "Non-edit Cell");
    // Moving to the next record posts the typed value, which the stored check below depends on.
    QTest::keyClick(view.DBGrid1, Qt::Key_Down);
    EXPECT_EQ(view.RecNoLabel->text(), "Record No.  2");
  });
  EXPECT_EQ(stored(path)[0][10].asNumber(), 1234.5);
}

TEST_F(ViewTest, AppendAddsABlankLastRecordAndFirstStoresAnEditInProgress) {
  const QString path = fundOf(3);
  openAndRun(path, [&](TDllForm1& view) {
    view.DBGrid1->setSelectedIndex(6);
    typeIntoCell(view, "42");
    EXPECT_EQ(view.Table1.state(), DataSetState::Edit);
    // Append first posts the pending 42 (state back to Browse), then adds a blank fourth record
    // and makes it current.
    view.AppendButton->click();
    EXPECT_EQ(view.Table1.state(), DataSetState::Browse);
    EXPECT_EQ(view.Table1.recordCount(), 4u);
    EXPECT_EQ(view.Table1.recNo(), 4u);
    EXPECT_EQ(view.RecNoLabel->text(), "Record No.  4");
    EXPECT_EQ(view.DBGrid1->currentIndex().row(), 3);
    // The menu action appends a second blank record, giving five.
    view.AppendRecord1->trigger();
    EXPECT_EQ(view.RecNoLabel->text(), "Record No.  5");
  });
  const auto records = stored(path);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0][6].asNumber(), 42) << "the edit was stored first";
  // Index 3 is the first appended record; every field in it is null.
  for (const kova::Value& v : records[3]) EXPECT_TRUE(v.isNull());
  EXPECT_EQ(script.trace(), QStringList{});
}

TEST_F(ViewTest, RecalculateRewritesTheDerivedFieldsAndTheGridShowsThem) {
  // Worked shares: 1000/10 + 50/12.5 = 104 after row 1, 104 − 520/13 = 64 after row 2, and 64 −
  // 1000/12.5 = −16 after row 3. These match the grid values checked below.
  const QString path = fund("W.fnd", {{true, 1000, {}, 10}, {false, 50, {}, 12.5}, {true, {}, 520, 13}, {true, {}, 1000, 12.5}});
  openAndRun(path, [&](TDllForm1& view) {
    view.RecalculateBtn->click();
    EXPECT_EQ(cell(view, 1, 10), "104");
    EXPECT_EQ(cell(view, 3, 10), "-16");
    EXPECT_EQ(view.Table1.state(), DataSetState::Browse);
  });
  const auto r = stored(path);
  // Exact double equality: any change in operation order can move the last digits. 10.0961… is
  // 1050/104.
  EXPECT_EQ(r[1][13].asNumber(), 10.096153846153847);
  EXPECT_EQ(r[2][9].asNumber(), 403.8461538462434);
  EXPECT_EQ(r[3][12].asNumber(), -161.53846153849736);
  EXPECT_EQ(script.trace(), QStringList{});
}

// A failing pass beeps and shows the Floating Point Error window; the failing record stays in
// edit, current in the grid.
TEST_F(ViewTest, AFailingPassShowsTheFloatingPointErrorWindow) {
  // Here the fourth record takes 832/13 = 64 shares, bringing the balance of 64 to zero, and the
  // pass is expected to fail on that record.
  const QString path = fund("F.fnd", {{true, 1000, {}, 10}, {false, 50, {}, 12.5}, {true, {}, 520, 13}, {true, {}, 832, 13}});
  openAndRun(path, [&](TDllForm1& view) {
    bool shown = false;
    // The menu trigger blocks while the modal window runs. This zero-delay timer fires inside that
    // window's event loop, checks it, then closes it with BitBtn1.
    QTimer::singleShot(0, [&] {
      shown = floatError_->isVisible() && floatError_->isModal();
      EXPECT_EQ(script.trace(), QStringList{"beep"});
      floatError_->BitBtn1->click();
    });
    // Index 1 is "&Recalculate Table" in the File menu order checked in MenusAndKeyboardOrder.
    view.File1->actions()[1]->trigger();  // File > Recalculate Table
    // Set only if the timer ran while the error window was visible and modal.
    EXPECT_TRUE(shown);
    EXPECT_EQ(view.Table1.state(), DataSetState::Edit);
    EXPECT_EQ(view.Table1.recNo(), 4u);
    EXPECT_EQ(view.DBGrid1->currentIndex().row(), 3);
    EXPECT_EQ(view.RecNoLabel->text(), "Record No.  4");
  });
}

TEST_F(ViewTest, ClosingDropsAnEditNeverPosted) {
  const QString path = fundOf(2);
  openAndRun(path, [&](TDllForm1& view) {
    // Down moves to record 2 before column 6 is edited there.
    QTest::keyClick(view.DBGrid1, Qt::Key_Down);
    view.DBGrid1->setSelectedIndex(6);
    typeIntoCell(view, "99");
    EXPECT_EQ(cell(view, 1, 6), "$99.00");
    view.CloseWindow1->trigger();
    EXPECT_FALSE(view.isVisible());
  });
  // 11 is the value fundOf wrote for the second record (9.0 + 2), so the typed 99 was discarded on
  // close.
  EXPECT_EQ(stored(path)[1][6].asNumber(), 11);
}

TEST_F(ViewTest, MenusAndKeyboardOrder) {
  openAndRun(fundOf(1), [&](TDllForm1& view) {
    QStringList menus;
    for (QAction* a : view.MainMenu1->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&View", "&Utilities", "&Documentation"}));
    QStringList file;
    for (QAction* a : view.File1->actions()) file << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(file, (QStringList{"A&ppend Record", "&Recalculate Table", "-", "&About KOVA", "-", "&Close Window"}));
    EXPECT_EQ(view.Read1->shortcut(), QKeySequence(Qt::Key_F1));
    view.DBNavigator1->setFocus();
    QList<QWidget*> order;
    // Four Tab presses starting from the navigator give the keyboard order of the buttons after
    // it.
    for (int i = 0; i < 4; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order << QApplication::focusWidget();
    }
    EXPECT_EQ(order, (QList<QWidget*>{view.AppendButton, view.RecalculateBtn, view.PrintFormButton, view.OKBtn1}));
    EXPECT_EQ(view.CalcSpeedButton->toolTip(), "Windows Calculator");
    EXPECT_EQ(view.PrintFormButton->text(), " Window Print");
    // The grid sits 33 pixels below the client's top and keeps the client's full 624-pixel width.
    EXPECT_EQ(view.DBGrid1->geometry(), QRect(0, 33, 624, 318));
  });
}

}  // namespace
