/*
 * Builds a fixed-size modal dialog with a red background, a read-only red memo that holds the
 * explanation in white bold 13-pixel Arial, and an OK button that accepts the dialog. The dialog
 * centres itself on screen each time it is shown. A free function runs the fund recalculation and
 * passes a handler that beeps and shows the given dialog modally.
 */
#include "ledger/Errorfrm.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include "ledger/recalc.h"
#include "platform/Dialogs.h"
#include "platform/WindowPlace.h"

namespace {

QFont arialBold13() {
  // The size is set in pixels, matching the dialog's fixed pixel geometry.
  QFont font("Arial");
  font.setPixelSize(13);
  font.setBold(true);
  return font;
}

}  // namespace

const QStringList& TFloatErrorForm::messageLines() {
  // The list is static, so it is built once and the returned reference stays valid. Each entry is
  // one memo line, and each empty entry is a blank line.
  static const QStringList lines = {
      "Invalid floating point operation...",
      "Floating point division by zero...",
      "",
      "During data entry, if you leave a zero currency amount (0.00) in the ",
      "Purchase Amount, Redemption Amount, and NAV cells in any record (row) ",
      "and then press the <Recalculate> button, you will receive this error ",
      "message.  This situation will occur if you <Append> a blank record, do not ",
      "enter data, and subsequently press the <Recalculate> button.",
      "",
      "Similarly, if you have a valid currency amount (i.e., greater than 0.00) in ",
      "either the Purchase Amount or Redemption Amount cells in any record but ",
      "have 0.00 entered into the NAV cell and press the <Recalculate> button, ",
      "you will receive this error message.",
      "",
      "To avoid these error messages, simply ensure that you have entered valid ",
      "currency amounts (that is, greater than 0.00) in either the Purchase Amount ",
      "or Redemption Amount cells, as well as the NAV cell, in ALL existing ",
      "records before recalculating. ",
      "",
      "If you have appended an unneeded record, simply select that record (with ",
      "the left-edge grey record selector in Table View, or, in Form View make ",
      "that the active record shown on screen), and then press the <Delete> ",
      "button on the Navigational Toolbar.",
      "",
      "",
  };
  return lines;
}

TFloatErrorForm::TFloatErrorForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("FloatErrorForm");
  setWindowTitle("Floating Point Error");
  setModal(true);
  // 546 × 355 is the outer size; the client area is what remains inside a thin frame and the
  // title bar.
  setFixedSize(538, 328);
  setFont(arialBold13());
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::red);
  pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(pal);
  // This is needed for the palette's red Window colour to be painted behind the child widgets.
  setAutoFillBackground(true);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setGeometry(20, 12, 503, 279);
  Memo1->setReadOnly(true);
  Memo1->setFont(arialBold13());
  QPalette memo = Memo1->palette();
  memo.setColor(QPalette::Base, Qt::red);
  memo.setColor(QPalette::Text, Qt::white);
  Memo1->setPalette(memo);
  // Lines wrap at the memo's width, so the horizontal bar is never needed; the vertical bar stays
  // shown.
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The entries are joined with newlines, so the trailing empty entries end the text with blank
  // lines.
  Memo1->setPlainText(messageLines().join('\n'));

  BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), "OK", this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setGeometry(230, 298, 89, 25);
  BitBtn1->setToolTip("Close this message");
  // As the default button, OK is pressed when Enter is pressed in the dialog.
  BitBtn1->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, &TFloatErrorForm::BitBtn1Click);
}

void TFloatErrorForm::BitBtn1Click() { accept(); }

void TFloatErrorForm::showEvent(QShowEvent* event) {
  // The dialog is centred before the base class shows it, on every showing.
  kova::platform::CentreFrameOnScreen(this);
  QDialog::showEvent(event);
}

void RecalculateFundTable(kova::Table& table, QDialog* floatErrorForm) {
  // The outcome passed to the handler is not read; a null form gives only the beep.
  kova::RecalculateFundTable(table, [floatErrorForm](const kova::RecalcOutcome&) {
    kova::platform::MessageBeep();
    if (floatErrorForm) floatErrorForm->exec();
  });
}
