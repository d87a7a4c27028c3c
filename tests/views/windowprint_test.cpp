// Window Print in the three views: one page on the current printer holding the window's client
// area at its size on the screen, with no dialog.
#include <QFile>
#include <QPrinter>
#include <QToolButton>

#include "print/pdf_tools.h"
#include "viewfixture.h"
#include "views/Fv.h"
#include "views/TVDetail.h"

namespace {

class WindowPrintTest : public ViewTest {
 protected:
  // Presses `button` and checks the page printed: one portrait Letter page, on which the window's
  // silver (its client area's background) covers `client` pixels from the printable area's corner.
  void expectWindowPrinted(QWidget& window, QAbstractButton* button, QSize client) {
    const QString pdf = kova::platform::CurrentPrinter().outputFileName();
    QFile::remove(pdf);
    script.clear();
    button->click();
    EXPECT_EQ(script.trace(), QStringList{}) << "no dialog, no error";
    ASSERT_EQ(kova::testing::pdfPageCount(pdf), 1);
    EXPECT_EQ(kova::testing::pdfPageSize(pdf), "612 x 792");
    const int dpi = window.logicalDpiX();
    const QImage page = kova::testing::pdfPageImage(pdf, 1, dpi);
    const QRect silver = kova::testing::boundsOf(page, qRgb(192, 192, 192));
    const QPoint corner = kova::platform::CurrentPrinter().pageLayout().paintRectPixels(dpi).topLeft();
    EXPECT_NEAR(silver.left(), corner.x(), 3);
    EXPECT_NEAR(silver.top(), corner.y(), 3) << "the menu bar is left out";
    EXPECT_NEAR(silver.width(), client.width(), 3);
    EXPECT_NEAR(silver.height(), client.height(), 3);
  }
};

TEST_F(WindowPrintTest, TheFormViewPrintsItsClientArea) {
  form->TableNameEdit1->setText(fundOf(2));
  whileFormViewShown([&](TFormView& view) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    expectWindowPrinted(view, view.PrintFormBtn, view.Client->size());
    EXPECT_EQ(view.Table1.recNo(), 1u);
  });
  form->FormViewButton->click();
}

TEST_F(WindowPrintTest, TheTableViewAndItsDetailViewPrintTheirClientAreas) {
  openAndRun(fundOf(2), [&](TDllForm1& view) {
    expectWindowPrinted(view, view.PrintFormButton, QSize(624, 420));
    bool shown = false;
    QTimer::singleShot(0, [&] {
      auto* detail = qobject_cast<TDetailView*>(QApplication::activeModalWidget());
      ASSERT_NE(detail, nullptr);
      shown = true;
      expectWindowPrinted(*detail, detail->PrintFormBtn, detail->size());
      detail->OKBtn1->click();
    });
    view.Detail->click();
    EXPECT_TRUE(shown);
  });
}

// A printer that cannot start the job is an error in the error box; the window stays as it was.
TEST_F(WindowPrintTest, AFailureToPrintReachesTheErrorBox) {
  form->TableNameEdit1->setText(fundOf(1));
  whileFormViewShown([&](TFormView& view) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    kova::platform::CurrentPrinter().setOutputFileName(workPath("no/such/folder/w.pdf"));
    view.PrintFormBtn->click();
    ASSERT_EQ(script.events().size(), 1u);
    EXPECT_EQ(script.events()[0].kind, kova::platform::ScriptedUi::Kind::Error);
    EXPECT_TRUE(script.events()[0].text.contains("w.pdf")) << script.events()[0].text.toStdString();
    EXPECT_TRUE(view.isVisible());
  });
  form->FormViewButton->click();
}

}  // namespace
