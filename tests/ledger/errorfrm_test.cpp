/*
 * Tests the floating-point error window: its fixed look, and how a recalculation pass uses it. A
 * failing pass beeps and then holds the window up modally until OK is clicked. A pass that
 * succeeds shows nothing. Every test first calls app(), which builds the one QApplication they
 * share.
 */
#include "ledger/Errorfrm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>

#include "fundfixture.h"
#include "platform/ScriptedUi.h"
#include "tempdir.h"

namespace {

// Builds the QApplication on the first call and returns the same one on every later call; argc and
// argv are static because QApplication keeps referring to them for as long as it lives.
QApplication& app() {
  static int argc = 1;
  static char name[] = "errorfrm_test";
  static char* argv[] = {name, nullptr};
  static QApplication a(argc, argv);
  return a;
}

TEST(FloatErrorForm, LooksAsDesigned) {
  app();
  TFloatErrorForm form;
  EXPECT_EQ(form.windowTitle(), "Floating Point Error");
  EXPECT_EQ(form.palette().color(QPalette::Window), QColor(Qt::red));
  EXPECT_EQ(form.font().family(), "Arial");
  EXPECT_EQ(form.font().pixelSize(), 13);
  EXPECT_TRUE(form.font().bold());
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);

  EXPECT_EQ(form.Memo1->geometry(), QRect(20, 12, 503, 279));
  EXPECT_TRUE(form.Memo1->isReadOnly());
  EXPECT_EQ(form.Memo1->palette().color(QPalette::Base), QColor(Qt::red));
  EXPECT_EQ(form.Memo1->palette().color(QPalette::Text), QColor(Qt::white));
  EXPECT_EQ(form.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(form.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);

  const QTextDocument* doc = form.Memo1->document();
  // The message is laid out as 25 fixed lines, the last of them empty, and a few are spot-checked
  // by index.
  ASSERT_EQ(doc->blockCount(), 25);
  EXPECT_EQ(doc->findBlockByNumber(0).text(), "Invalid floating point operation...");
  EXPECT_EQ(doc->findBlockByNumber(6).text(),
            "message.  This situation will occur if you <Append> a blank record, do not ");
  EXPECT_EQ(doc->findBlockByNumber(17).text(), "records before recalculating. ");
  EXPECT_EQ(doc->findBlockByNumber(22).text(), "button on the Navigational Toolbar.");
  EXPECT_EQ(doc->findBlockByNumber(24).text(), "");

  EXPECT_EQ(form.BitBtn1->geometry(), QRect(230, 298, 89, 25));
  EXPECT_EQ(form.BitBtn1->text(), "OK");
  EXPECT_FALSE(form.BitBtn1->icon().isNull());
  EXPECT_EQ(form.BitBtn1->toolTip(), "Close this message");
}

TEST(FloatErrorForm, AFailedPassBeepsThenShowsTheWindowModally) {
  app();
  kova::testing::TempDir dir;
  const std::string path = dir.file("F.fnd");
  kova::testing::writeFund(path, {{true, 100, {}, 0}});
  kova::Table table;
  kova::testing::openFund(table, path);
  kova::platform::ScriptedUi ui;
  TFloatErrorForm form;
  bool wasModal = false;
  QStringList traceWhenShown;
  // A zero-delay timer fires only once an event loop runs, which here is the window's modal loop
  // inside RecalculateFundTable; it records what held while the window was up, then clicks OK so
  // the call can return.
  QTimer::singleShot(0, [&] {
    wasModal = form.isVisible() && form.isModal();
    traceWhenShown = ui.trace();
    form.BitBtn1->click();
  });
  // The only record buys 100 at a NAV of 0, so the pass fails with a division by zero.
  RecalculateFundTable(table, &form);
  EXPECT_TRUE(wasModal);
  EXPECT_EQ(traceWhenShown, QStringList{"beep"});
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(ui.shownTexts(), QStringList{}) << "the error's own message is not shown";
  EXPECT_EQ(table.state(), kova::DataSetState::Edit);

  // A pass that succeeds shows nothing.
  table.cancel();
  table.edit();
  table.fieldByName("NAV").setAsFloat(10);
  table.post();
  ui.clear();
  RecalculateFundTable(table, &form);
  EXPECT_TRUE(ui.trace().isEmpty());
}

}  // namespace
