/*
 * Checks the record Detail View that the Table View's Detail button opens as a modal child.
 * whileDetailShown queues the test body on a zero-delay timer before the click. The timer fires
 * inside the dialog's own event loop, where the body finds the dialog as the active modal widget.
 * It walks records, posts an edit, checks the Self box's focus colours and leaves one edit
 * unposted. After the dialog closes, the test checks that the view keeps that edit in progress and
 * that the file holds only the posted change.
 */
#include <QToolButton>

#include "dbwidgets/DBCheckBox.h"
#include "dbwidgets/DBEdit.h"
#include "dbwidgets/DBNavigator.h"
#include "viewfixture.h"
#include "views/TVDetail.h"

namespace {

using kova::DataSetState;
using kova::DBNavigator;

// Runs `body` once the Detail View is shown over the Table View, then closes it with OK.
void whileDetailShown(std::function<void(TDetailView&)> body) {
  // A zero-delay shot runs only once an event loop spins, which here is the modal loop started by
  // the Detail click.
  QTimer::singleShot(0, [body] {
    auto* detail = qobject_cast<TDetailView*>(QApplication::activeModalWidget());
    ASSERT_NE(detail, nullptr);
    body(*detail);
    // Closing with OK lets the modal loop end and the Detail click return; if the body already
    // closed the dialog, nothing more is done.
    if (detail->isVisible()) detail->OKBtn1->click();
  });
}

TEST_F(ViewTest, TheDetailViewShowsMovesAndPostsTheTableViewsRecord) {
  const QString path = fundOf(6);
  openAndRun(path, [&](TDllForm1& view) {
    view.Table1.moveTo(5);
    QPointer<TDetailView> made;
    whileDetailShown([&](TDetailView& detail) {
      made = &detail;
      detail.activateWindow();  // the offscreen platform does not activate a second modal window
      ASSERT_TRUE(QTest::qWaitForWindowActive(&detail));
      EXPECT_EQ(detail.windowTitle(), "KOVA:  Table View Record Detail");
      EXPECT_EQ(detail.parent(), &view);
      EXPECT_EQ(detail.RecNoLabel->text(), "Record No.  5");
      EXPECT_EQ(detail.EditNAV->text(), "$14.00");
      EXPECT_EQ(detail.EditPurchaseAmount->text(), "$500.00");
      EXPECT_EQ(detail.focusWidget(), detail.Panel1) << "the focus rests on the top panel";
      EXPECT_FALSE(detail.DBEditSB->isEnabled());
      EXPECT_FALSE(detail.DBNavigator->button(DBNavigator::Insert)->isVisibleTo(&detail));
      EXPECT_FALSE(detail.DBNavigator->button(DBNavigator::Edit)->isVisibleTo(&detail));

      detail.DBNavigator->button(DBNavigator::Next)->click();
      EXPECT_EQ(detail.RecNoLabel->text(), "Record No.  6");
      EXPECT_EQ(view.RecNoLabel->text(), "Record No.  6");
      detail.DBNavigator->button(DBNavigator::Prior)->click();
      detail.DBNavigator->button(DBNavigator::Prior)->click();
      EXPECT_EQ(detail.RecNoLabel->text(), "Record No.  4");

      // A new Purchase Amount, posted: the derived boxes keep their values.
      const QString shares = detail.DBEditPurchShs->text();
      detail.EditPurchaseAmount->setFocus();
      detail.EditPurchaseAmount->selectAll();
      QTest::keyClicks(detail.EditPurchaseAmount, "777");
      // Typing alone puts the shared table into Edit; only Post returns it to Browse.
      EXPECT_EQ(view.Table1.state(), DataSetState::Edit);
      detail.DBNavigator->button(DBNavigator::Post)->click();
      EXPECT_EQ(view.Table1.state(), DataSetState::Browse);
      EXPECT_EQ(detail.DBEditPurchShs->text(), shares);

      // The Self box turns silver while it has the focus.
      QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason), out(QEvent::FocusOut, Qt::TabFocusReason);
      // Pixel (0,0) lies outside the box's own drawing, so it shows the background colour.
      auto background = [&] { return QColor(detail.CheckBoxSelf->grab().toImage().pixel(0, 0)); };
      QApplication::sendEvent(detail.CheckBoxSelf, &in);
      EXPECT_EQ(background(), QColor(192, 192, 192));
      QApplication::sendEvent(detail.CheckBoxSelf, &out);
      EXPECT_EQ(background(), QColor(0, 0, 128));

      // A change left unposted stays in progress in the Table View.
      detail.EditNAV->setFocus();
      detail.EditNAV->selectAll();
      QTest::keyClicks(detail.EditNAV, "20");
    });
    // This click blocks until the queued body has run and the dialog is closed.
    view.Detail->click();
    // A QPointer becomes null when its object is deleted, so a null pointer proves the dialog did
    // not outlive its use.
    EXPECT_TRUE(made.isNull()) << "destroyed after use";
    EXPECT_EQ(view.Table1.recNo(), 4u);
    EXPECT_EQ(view.Table1.state(), DataSetState::Edit);
    EXPECT_EQ(cell(view, 3, 6), "$20.00");
    EXPECT_EQ(view.DBGrid1->currentIndex().row(), 3);
    // Cancel drops the unposted NAV of 20, so the stored NAV checked below is not 20.
    view.DBNavigator1->BtnClick(DBNavigator::Cancel);
  });
  const auto records = stored(path);
  // Row index 3 is record 4, where the posted Purchase Amount of 777 went.
  EXPECT_EQ(records[3][4].asNumber(), 777);
  EXPECT_EQ(records[3][6].asNumber(), 13);
  EXPECT_EQ(script.trace(), QStringList{});
}

}  // namespace
