// The switchboard with the views behind it, on fund tables made in the test's working folder.  The
// application's current printer writes a PDF file in the working folder, so that nothing a test
// prints can reach a real printer.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include "app/fixture.h"
#include "dbwidgets/DBGrid.h"
#include "dbwidgets/DBGridModel.h"
#include "dbwidgets/DBNavigator.h"
#include <QMenuBar>
#include "fundfixture.h"
#include "ledger/Errorfrm.h"
#include "platform/Printer.h"

class ViewTest : public SwitchboardTest {
 protected:
  ViewTest() {
    create();
    FloatErrorForm = floatError_ = new TFloatErrorForm();
    QPrinter& printer = kova::platform::CurrentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(workPath("current-printer.pdf"));
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Portrait);
  }
  ~ViewTest() override {
    FloatErrorForm = nullptr;
    delete floatError_;
  }

  QString fund(const QString& name, const std::vector<kova::testing::Entry>& entries) {
    const QString path = workPath(name);
    kova::testing::writeFund(path.toStdString(), entries);
    return path;
  }
  // `n` dated records with purchases of 100, 200, ... at a NAV of 10, 11, ...
  QString fundOf(int n, const QString& name = "FUND.fnd") {
    std::vector<kova::testing::Entry> entries;
    for (int i = 1; i <= n; ++i) entries.push_back({true, 100.0 * i, {}, 9.0 + i});
    return fund(name, entries);
  }
  // Opens `path` with the Table View button and runs `body` while the view is shown.
  void openAndRun(const QString& path, std::function<void(TDllForm1&)> body) {
    form->TableNameEdit1->setText(path);
    bool ran = false;
    whileTableViewShown([&](TDllForm1& view) {
      ran = true;
      ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
      body(view);
    });
    form->ViewBtn1->click();
    EXPECT_TRUE(ran) << "the view was not shown";
  }
  // The stored records, read once the view has closed its table.
  std::vector<kova::Record> stored(const QString& path) {
    kova::Table t;
    t.setTableName(path.toStdString());
    t.setReadOnly(true);
    t.open();
    std::vector<kova::Record> out;
    for (uint32_t i = 1; i <= t.recordCount(); ++i) out.push_back(t.rowValues(i));
    return out;
  }

  // Types `text` into the grid's current cell and presses Enter; empty text clears the cell.
  static void typeIntoCell(TDllForm1& view, const QString& text) {
    kova::DBGrid* grid = view.DBGrid1;
    if (text.isEmpty()) {
      QTest::keyClick(grid, Qt::Key_F2);
      auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      ASSERT_NE(editor, nullptr);
      editor->selectAll();
      QTest::keyClick(editor, Qt::Key_Backspace);
    } else {
      QTest::keyClicks(grid, text.left(1));
      QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
  }
  static QString cell(TDllForm1& view, int row, int column) {
    return view.DBGrid1->model()->index(row, column).data().toString();
  }

  TFloatErrorForm* floatError_;
};
