/*
 * Drives the Form View as the switchboard opens it. The switchboard's table name is set and its
 * Form View button clicked, and the test body runs while the view is up. The view is one global
 * window, reused for each opening, and its table closes when the view closes. The fixture swaps
 * the global printing-status window for a probe that counts its showings. The cases cover the tab
 * order, menus, the Today stamp, the Self box colours, Append, Recalculate against a worked
 * example, and table printing to a PDF or cancelled.
 */
#include <QAction>
#include <QDate>
#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QToolButton>

#include "dbwidgets/DBCheckBox.h"
#include "dbwidgets/DBEdit.h"
#include "dbwidgets/DBNavigator.h"
#include "ledger/fundrecord.h"
#include "print/Rstatfrm.h"
#include "print/pdf_tools.h"
#include "viewfixture.h"
#include "views/Fv.h"

namespace {

using kova::DataSetState;
using kova::DBNavigator;
using kova::testing::Entry;

// Read as purchase, redemption and NAV, the records trace as follows. 1000 at 10 buys 100 shares
// and 50 at 12.5 buys 4, for 104. 520 at 13 sells 40, leaving 64, and 1000 at 12.5 sells 80,
// leaving -16.
const std::vector<Entry> kWorkedExample = {
    {true, 1000, {}, 10},
    {false, 50, {}, 12.5},
    {true, {}, 520, 13},
    {true, {}, 1000, 12.5},
};

// The printing status window, counting its showings.
class StatusProbe : public TReportStatus {
 public:
  int shown = 0;

 protected:
  // Each show counts, so a print that never reaches the status window leaves the count at 0.
  void showEvent(QShowEvent* event) override {
    ++shown;
    TReportStatus::showEvent(event);
  }
};

class FormViewTest : public ViewTest {
 protected:
  // The printing code reaches the status window through this global, so pointing it at the probe
  // lets the tests count showings.
  FormViewTest() { ReportStatus = &status_; }
  // The global is cleared before the probe, a member, is destroyed, so nothing is left pointing at
  // it.
  ~FormViewTest() override { ReportStatus = nullptr; }

  // Opens `path` with the switchboard's Form View button and runs `body` while the view is shown.
  void openAndRun(const QString& path, std::function<void(TFormView&)> body) {
    form->TableNameEdit1->setText(path);
    bool ran = false;
    // The body is queued before the click, which blocks while the view is shown, so it must run
    // from inside the view's event loop.
    whileFormViewShown([&](TFormView& view) {
      ran = true;
      // The focus checks in the bodies need the view to be the active window first.
      ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
      body(view);
    });
    // This returns only after the view has closed, so `ran` tells whether the body ever ran.
    form->FormViewButton->click();
    EXPECT_TRUE(ran) << "the view was not shown";
  }
  // Replaces the text of `box` as a user would: focus, select all, type.
  static void typeInto(kova::DBEdit* box, const QString& text) {
    box->setFocus();
    // Selecting all first makes the typed text replace the old value rather than add to it.
    box->selectAll();
    QTest::keyClicks(box, text);
  }
  static kova::Date today() {
    const QDate d = QDate::currentDate();
    return kova::Date::fromYmd(d.year(), d.month(), d.day());
  }

  StatusProbe status_;
};

TEST_F(FormViewTest, OpensFromTheSwitchboardOnTheFirstRecordWithTheFocusOnTheCommandPanel) {
  const QString first = fundOf(3, "FIRST.fnd");
  TFormView* window = nullptr;
  openAndRun(first, [&](TFormView& view) {
    window = &view;
    EXPECT_EQ(&view, FormView);
    EXPECT_EQ(view.windowTitle(), "KOVA:  Form View");
    EXPECT_EQ(view.size(), QSize(612, 449)) << "the frame and caption make it 620 by 477";
    EXPECT_EQ(view.TableNameLabel->text(), "FIRST.fnd");
    EXPECT_EQ(view.RecNoLabel->text(), "Record No.  1");
    EXPECT_EQ(QApplication::focusWidget(), view.Panel1);
    EXPECT_EQ(view.EditPurchaseAmount->text(), "$100.00");
    EXPECT_EQ(view.EditNAV->text(), "$10.00");
    EXPECT_TRUE(view.CheckBoxSelf->isChecked());
    EXPECT_EQ(view.Panel1->palette().color(QPalette::Window), QColor(0, 0, 128));
    EXPECT_EQ(view.ScrollBox->palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_EQ(view.EditTransaction->palette().color(QPalette::Text), QColor(128, 0, 128));

    // The keyboard goes round the commands and the six entry boxes; the derived boxes are not
    // among them, and the mouse cannot enter them either.
    QList<QWidget*> order;
    // There are fourteen Tabs but thirteen stops, so the last Tab wraps back to the navigator and
    // shows the order is a closed ring.
    for (int i = 0; i < 14; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order << QApplication::focusWidget();
    }
    const QList<QWidget*> expected = {view.DBNavigator,          view.AppendButton,   view.RecalculateBtn,
                                      view.PrintFormBtn,         view.TablePrnBtn,    view.OKBtn1,
                                      view.TodayButton,          view.EditTransactionDate,
                                      view.EditTransaction,      view.CheckBoxSelf,   view.EditPurchaseAmount,
                                      view.EditRedemptionAmount, view.EditNAV,        view.DBNavigator};
    EXPECT_EQ(order, expected);
    for (kova::DBEdit* derived : {view.DBEditPurchShs, view.DBEditSaleShs, view.DBEditCSS, view.DBEditSB,
                                  view.DBEditMarketValue, view.DBEditCTC, view.DBEditAvgCost, view.DBEdit1}) {
      SCOPED_TRACE(derived->dataField().toStdString());
      EXPECT_FALSE(derived->isEnabled());
      // A disabled box takes no focus from a click, so the focus stays where it was.
      QTest::mouseClick(derived, Qt::LeftButton);
      EXPECT_NE(QApplication::focusWidget(), derived);
    }

    view.DBNavigator->BtnClick(DBNavigator::Next);
    EXPECT_EQ(view.RecNoLabel->text(), "Record No.  2");
    EXPECT_EQ(view.EditPurchaseAmount->text(), "$200.00");
  });
  EXPECT_FALSE(FormView->isVisible());
  // Closing the view also closes its table.
  EXPECT_FALSE(FormView->Table1.active());
  // The "&1 " prefix gives the first recent-file entry its keyboard accelerator.
  EXPECT_EQ(form->MRU[0]->text(), "&1 " + first);
  EXPECT_TRUE(form->MRU[0]->isVisible()) << "redrawn when the view closed";

  // The same window serves the next opening, which starts again on the command panel.
  const QString second = fundOf(1, "SECOND.fnd");
  openAndRun(second, [&](TFormView& view) {
    // The second opening gets the same window object, not a new one.
    EXPECT_EQ(&view, window);
    EXPECT_EQ(view.TableNameLabel->text(), "SECOND.fnd");
    EXPECT_EQ(view.RecNoLabel->text(), "Record No.  1");
    EXPECT_EQ(QApplication::focusWidget(), view.Panel1);
  });
  // An empty trace means no message, error or print dialog came up.
  EXPECT_EQ(script.trace(), QStringList{});
}

TEST_F(FormViewTest, MenusAndToolBar) {
  openAndRun(fundOf(1), [&](TFormView& view) {
    QStringList menus;
    for (QAction* a : view.MainMenu1->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Utilities", "&Documentation"}));
    QStringList file;
    for (QAction* a : view.File1->actions()) file << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(file, (QStringList{"A&ppend Record", "&Recalculate Table", "&Table Print", "-", "&About KOVA", "-",
                                 "&Close Window"}));
    EXPECT_EQ(view.Read1->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(view.PrintFormBtn->text(), " Window Print");
    EXPECT_EQ(view.TablePrnBtn->text(), " Table Print");
    EXPECT_EQ(view.TablePrnBtn->toolTip(), "Print current table contents");
    EXPECT_EQ(view.TodayButton->toolTip(), "Enter today's date");
    EXPECT_EQ(view.DocSpeedButton->toolTip(), "Online Documentation");
    // Unlike the Detail View, the Form View's navigator keeps its Insert button.
    EXPECT_FALSE(view.DBNavigator->button(DBNavigator::Insert)->isHidden());
  });
}

// Today stamps the current record with today's date and stores it at once, with what was typed.
TEST_F(FormViewTest, TodayStampsAndStoresTheCurrentRecord) {
  struct Case {
    const char* name;
    int records;
    std::function<void(TFormView&)> before;
    int expectedRecords;
    int stamped;  // 1-based
    QString transaction;
  };
  const Case cases[] = {
      {"a stored record", 3, [](TFormView& v) { v.DBNavigator->BtnClick(DBNavigator::Next); }, 3, 2, ""},
      {"a new record being entered", 2,
       [](TFormView& v) {
         v.DBNavigator->BtnClick(DBNavigator::Insert);
         typeInto(v.EditTransaction, "Bought more");
         typeInto(v.EditTransactionDate, "12/25/23");  // still being typed: today's date wins
       },
       3, 1, "Bought more"},
      {"an empty table", 0, [](TFormView&) {}, 1, 1, ""},
  };
  // Each case opens its own file, named by its record count, so no case sees another's writes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = fundOf(c.records, QString("T%1.fnd").arg(c.records));
    const auto before = stored(path);
    kova::Date day;
    openAndRun(path, [&](TFormView& view) {
      c.before(view);
      // Today is read just before the click and again after, so a run that crosses midnight still
      // passes.
      day = today();
      view.TodayButton->click();
      EXPECT_EQ(view.Table1.state(), DataSetState::Browse);
      EXPECT_EQ(view.RecNoLabel->text(), QString("Record No.  %1").arg(c.stamped));
    });
    const auto after = stored(path);
    ASSERT_EQ(after.size(), size_t(c.expectedRecords));
    const kova::Record& r = after[c.stamped - 1];
    ASSERT_EQ(r[0].kind(), kova::Value::Kind::Date);
    EXPECT_TRUE(r[0].asDate() == day || r[0].asDate() == today()) << "today, read just before or after";
    EXPECT_EQ(QString::fromStdString(r[1].isNull() ? "" : r[1].asText()), c.transaction);
    for (size_t i = 2; i < 14; ++i) {
      // Only the date changed.
      const bool wasStored = c.records == c.expectedRecords;
      if (wasStored)
        EXPECT_EQ(r[i], before[c.stamped - 1][i]) << "field " << i;
      else
        EXPECT_TRUE(r[i].isNull()) << "field " << i;
    }
    EXPECT_EQ(script.trace(), QStringList{});
  }
}

// Entering the Self box, by Tab or by a click, turns it gray; leaving it turns it back to silver.
TEST_F(FormViewTest, TheSelfBoxIsGrayWhileItHasTheFocus) {
  openAndRun(fundOf(1), [&](TFormView& view) {
    const QColor gray(128, 128, 128), silver(192, 192, 192);
    // The colour seen around the box, where nothing else is drawn.
    auto background = [&] { return QColor(view.CheckBoxSelf->grab().toImage().pixel(0, 0)); };
    EXPECT_EQ(background(), silver);
    view.EditTransaction->setFocus();
    QTest::keyClick(view.EditTransaction, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), view.CheckBoxSelf);
    EXPECT_EQ(background(), gray);
    QTest::keyClick(view.CheckBoxSelf, Qt::Key_Tab);
    EXPECT_EQ(background(), silver);
    QTest::mouseClick(view.CheckBoxSelf, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), view.CheckBoxSelf);
    EXPECT_EQ(background(), gray);
    // The click toggles the box and so starts an edit, which the Cancel below drops.
    EXPECT_FALSE(view.CheckBoxSelf->isChecked()) << "the click also cleared it";
    EXPECT_EQ(view.Table1.state(), DataSetState::Edit);
    view.EditNAV->setFocus();
    EXPECT_EQ(background(), silver);
    view.DBNavigator->BtnClick(DBNavigator::Cancel);
  });
}

TEST_F(FormViewTest, AppendAddsABlankLastRecordAndShowsIt) {
  const QString path = fundOf(3);
  openAndRun(path, [&](TFormView& view) {
    // This NAV is typed but not posted; Append must store it before adding the new record.
    typeInto(view.EditNAV, "42");
    view.AppendButton->click();
    EXPECT_EQ(view.Table1.state(), DataSetState::Browse);
    EXPECT_EQ(view.RecNoLabel->text(), "Record No.  4");
    EXPECT_EQ(view.EditPurchaseAmount->text(), "");
    EXPECT_FALSE(view.CheckBoxSelf->isChecked());
    // The menu item appends the same way as the button, giving a fifth record.
    view.AppendRecord1->trigger();
    EXPECT_EQ(view.RecNoLabel->text(), "Record No.  5");
  });
  const auto records = stored(path);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0][6].asNumber(), 42) << "the edit was stored first";
  // Both appended records, indices 3 and 4, hold only empty fields.
  for (size_t r : {3u, 4u})
    for (const kova::Value& v : records[r]) EXPECT_TRUE(v.isNull());
  EXPECT_EQ(script.trace(), QStringList{});
}

TEST_F(FormViewTest, RecalculateRewritesTheDerivedFieldsAndTheBoxesShowThem) {
  const QString path = fund("W.fnd", kWorkedExample);
  openAndRun(path, [&](TFormView& view) {
    view.DBNavigator->BtnClick(DBNavigator::Next);
    view.RecalculateBtn->click();
    EXPECT_EQ(view.Table1.state(), DataSetState::Browse);
    // Recalculating rewrites the whole table but returns to the record it started on.
    EXPECT_EQ(view.RecNoLabel->text(), "Record No.  2");
    EXPECT_EQ(view.DBEditSB->text(), "104");
    EXPECT_EQ(view.DBEditPurchShs->text(), "4");
    EXPECT_EQ(view.DBEdit1->text(), "$1,000.00");
    view.DBNavigator->BtnClick(DBNavigator::Last);
    EXPECT_EQ(view.DBEditSB->text(), "-16");
  });
  const auto r = stored(path);
  // The average cost is 1,050 over 104 shares. The exact figures that follow are the code's own
  // floating-point results: 40 shares sold at that average, then -16 shares held at it.
  EXPECT_EQ(r[1][13].asNumber(), 10.096153846153847);
  EXPECT_EQ(r[2][9].asNumber(), 403.8461538462434);
  EXPECT_EQ(r[3][12].asNumber(), -161.53846153849736);
  EXPECT_EQ(script.trace(), QStringList{});
}

TEST_F(FormViewTest, TablePrintPrintsEveryRecordOnThePrinterChosenAndComesBackToTheRecord) {
  const QString path = fundOf(3);
  const QString pdf = workPath("report.pdf");
  openAndRun(path, [&](TFormView& view) {
    view.DBNavigator->BtnClick(DBNavigator::Next);
    // The print answer sends the output to the PDF file instead of a device.
    script.answerPrint([pdf](QPrinter& p) { p.setOutputFileName(pdf); });
    view.TablePrnBtn->click();
    EXPECT_EQ(script.trace(), QStringList{"print"});
    // The status window was shown once during printing and hidden again after it.
    EXPECT_EQ(status_.shown, 1);
    EXPECT_FALSE(status_.isVisible());
    // Printing walks every record, then returns to the record that was current before, here record
    // 2.
    EXPECT_EQ(view.Table1.recNo(), 2u);
    EXPECT_EQ(view.RecNoLabel->text(), "Record No.  2");
    EXPECT_EQ(view.EditPurchaseAmount->text(), "$200.00");
  });
  ASSERT_EQ(kova::testing::pdfPageCount(pdf), 1);
  EXPECT_EQ(kova::testing::pdfPageSize(pdf), "792 x 612") << "landscape Letter";
  const QStringList lines = kova::testing::pdfPageLines(pdf, 1);
  ASSERT_EQ(lines.size(), 7) << lines.join('\n').toStdString();  // title, date line, heading, rule, 3 records
  EXPECT_EQ(lines[0], "KOVA: Velmora");
  EXPECT_TRUE(lines[1].endsWith("FUND.fnd"));
  EXPECT_TRUE(lines[4].startsWith("1/1/2024")) << lines[4];
  EXPECT_TRUE(lines[6].contains("$300.00")) << lines[6];
}

// From the menu the focus stays in the box being typed into: its text is stored and printed, not
// lost while the report walks the table.
TEST_F(FormViewTest, TablePrintFromTheMenuStoresWhatIsBeingTypedFirst) {
  const QString path = fundOf(2);
  const QString pdf = workPath("report.pdf");
  openAndRun(path, [&](TFormView& view) {
    typeInto(view.EditPurchaseAmount, "777");
    script.answerPrint([pdf](QPrinter& p) { p.setOutputFileName(pdf); });
    view.TablePrint1->trigger();
    EXPECT_EQ(view.Table1.state(), DataSetState::Browse);
    // An unposted edit is stored before printing begins, and the report's walk then ends on the
    // last record.
    EXPECT_EQ(view.RecNoLabel->text(), "Record No.  2") << "no position to come back to: the last record";
  });
  EXPECT_EQ(stored(path)[0][4].asNumber(), 777);
  const QStringList lines = kova::testing::pdfPageLines(pdf, 1);
  ASSERT_EQ(lines.size(), 6);
  EXPECT_TRUE(lines[4].contains("$777.00")) << lines[4];
}

TEST_F(FormViewTest, CancelInThePrintDialogPrintsNothingAndChangesNothing) {
  const QString path = fundOf(2);
  const auto before = stored(path);
  openAndRun(path, [&](TFormView& view) {
    view.DBNavigator->BtnClick(DBNavigator::Last);
    // The scripted answer cancels the print dialog, so the status window never shows and nothing
    // is written.
    script.cancelPrint();
    view.TablePrnBtn->click();
    EXPECT_EQ(script.trace(), QStringList{"print"});
    EXPECT_EQ(status_.shown, 0);
    EXPECT_EQ(view.RecNoLabel->text(), "Record No.  2");
    EXPECT_EQ(view.Table1.state(), DataSetState::Browse);
  });
  // With the dialog cancelled, the current printer's output file is never created.
  EXPECT_FALSE(QFile::exists(kova::platform::CurrentPrinter().outputFileName()));
  EXPECT_EQ(stored(path), before);
}

}  // namespace
