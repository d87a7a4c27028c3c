/*
 * Builds the Detail View as a fixed-size dialog: a raised command panel holding the navigator,
 * Window Print and OK, above a navy box of labelled edit boxes bound to DataSource1 through the
 * local label and box helpers. The data source's handler copies the Table View's record-number
 * text into RecNoLabel on data events other than state changes and record updates. The focus is
 * put on the top panel when the dialog is shown and again on its first activation. Closing writes
 * text still typed in a focused box to its field without posting, and Escape alone never closes
 * the dialog.
 */
#include "views/TVDetail.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "dbwidgets/DBCheckBox.h"
#include "dbwidgets/DBEdit.h"
#include "dbwidgets/DBNavigator.h"
#include "ledger/fundrecord.h"
#include "platform/Application.h"
#include "platform/WindowPrint.h"
#include "views/Dllunit1.h"
#include "views/ViewPictures.h"
#include "views/ViewControls.h"
#include "views/ViewStyle.h"

namespace {

using namespace view_style;

// The outer size the window asks for; the client area is that less a dialog frame and caption.
constexpr int kOuterWidth = 496;
constexpr int kOuterHeight = 409;

}  // namespace

TDetailView::TDetailView(TDllForm1* tableView) : QDialog(tableView), tableView_(tableView) {
  setObjectName(QStringLiteral("DetailView"));
  setWindowTitle(QStringLiteral("KOVA:  Table View Record Detail"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  // The client size is the outer size less the frame on both sides and the caption; fixing it
  // keeps every hand-placed geometry below inside the window.
  const int width = kOuterWidth - 2 * kFrame;
  const int height = kOuterHeight - 2 * kFrame - kCaption;
  setFixedSize(width, height);
  QFont sans(QStringLiteral("MS Sans Serif"));
  sans.setPixelSize(k8pt);
  setFont(sans);
  setAutoFillBackground(true);
  colour(this, QPalette::Window, kSilver);
  colour(this, QPalette::WindowText, Qt::black);

  Panel1 = new QFrame(this);
  // The command panel is 37 pixels high; Panel2 starts at y 37 and takes the remaining height - 37
  // pixels.
  Panel1->setGeometry(0, 0, width, 37);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setAutoFillBackground(true);
  Panel1->setFocusPolicy(Qt::ClickFocus);  // holds the focus when the window opens
  DBNavigator = new kova::DBNavigator(Panel1);
  DBNavigator->setGeometry(12, 7, 191, 25);
  // Only moving between records and Post are on the navigator; insert, delete, edit, cancel and
  // refresh are not shown.
  DBNavigator->setVisibleButtons({kova::DBNavigator::First, kova::DBNavigator::Prior, kova::DBNavigator::Next,
                                  kova::DBNavigator::Last, kova::DBNavigator::Post});
  DBNavigator->setFlat(true);
  DBNavigator->setShowHints(true);
  DBNavigator->setDataSource(&DataSource1);
  PrintFormBtn = new QPushButton(QStringLiteral(" Window Print"), Panel1);
  PrintFormBtn->setGeometry(299, 6, 104, 26);
  PrintFormBtn->setFont(arial(k8pt, false));
  PrintFormBtn->setToolTip(QStringLiteral("Print current window contents"));
  PrintFormBtn->setIcon(view_pictures::PrintGlyph());
  PrintFormBtn->setAutoDefault(false);
  // Guarded wraps the print call so an error raised while printing is reported rather than
  // escaping the slot.
  connect(PrintFormBtn, &QPushButton::clicked, this,
          kova::platform::Guarded([this] { PrintFormButtonClick(); }));
  OKBtn1 = new QPushButton(QStringLiteral("OK"), Panel1);
  OKBtn1->setGeometry(409, 6, 67, 26);
  OKBtn1->setFont(arial(k10pt, false));
  OKBtn1->setToolTip(QStringLiteral("Return to full Table View"));
  OKBtn1->setIcon(view_pictures::OkGlyph());
  OKBtn1->setAutoDefault(false);
  // accept goes through the done override below, so typed text is written to its field before the
  // dialog closes.
  connect(OKBtn1, &QPushButton::clicked, this, &QDialog::accept);

  Panel2 = new QFrame(this);
  Panel2->setGeometry(0, 37, width, height - 37);
  Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel2->setLineWidth(1);
  Panel2->setContentsMargins(4, 4, 4, 4);
  ScrollBox = new QWidget(Panel2);
  ScrollBox->setGeometry(Panel2->contentsRect());
  ScrollBox->setAutoFillBackground(true);
  colour(ScrollBox, QPalette::Window, kNavy);

  // Places a bold label with its right edge at rightOrLeft when right is true, else its left edge
  // there, vertically centred on centreY; e.g. for the box at y 4, height 21, the centre is y 14
  // and the label ends at x 201, 14 pixels before the boxes at x 215.
  auto label = [this](const QString& caption, const QColor& ink, int rightOrLeft, int centreY, bool right) {
    auto* l = new QLabel(caption, ScrollBox);
    l->setFont(arial(k8pt, true));
    colour(l, QPalette::WindowText, ink);
    l->adjustSize();
    l->move(right ? rightOrLeft - l->width() : rightOrLeft, centreY - l->height() / 2);
    return l;
  };
  // Makes a bound box and, only when caption is not empty, its label right-aligned at x 201 on the
  // box's centre line.
  auto box = [this, &label](const QString& caption, const QColor& labelInk, const char* field, const QRect& place,
                            const QColor& ink, bool editable) {
    auto* e = view_controls::BoundBox(ScrollBox, &DataSource1, field, place, ink, editable);
    if (!caption.isEmpty()) label(caption, labelInk, 201, place.center().y(), true);
    return e;
  };
  namespace f = kova::fund;
  // The six entry controls come first with yellow labels and stay editable; the eight derived
  // boxes after them get white labels, grey ink and no focus.
  EditTransactionDate = box(QStringLiteral("Transaction Date"), kYellow, f::TransactionDate, {215, 4, 81, 21}, Qt::black, true);
  EditTransaction = box(QStringLiteral("Transaction"), kYellow, f::Transaction, {215, 29, 250, 21}, QColor(128, 0, 128), true);
  CheckBoxSelf = new kova::DBCheckBox(ScrollBox);
  CheckBoxSelf->setGeometry(215, 54, 17, 19);
  CheckBoxSelf->setBackgroundRole(QPalette::Window);  // a check box fills with the button colour
  CheckBoxSelf->setAutoFillBackground(true);
  colour(CheckBoxSelf, QPalette::Window, kNavy);
  CheckBoxSelf->setDataSource(&DataSource1);
  CheckBoxSelf->setDataField(QString::fromLatin1(f::Self));
  // The check box turns silver between its entered and exited signals and navy otherwise, so the
  // control being worked on stands out on the navy box.
  connect(CheckBoxSelf, &kova::DBCheckBox::entered, this, [this] { CheckBoxSelfEnter(); });
  connect(CheckBoxSelf, &kova::DBCheckBox::exited, this, [this] { CheckBoxSelfExit(); });
  label(QStringLiteral("Self"), kYellow, 201, CheckBoxSelf->geometry().center().y(), true);
  EditPurchaseAmount = box(QStringLiteral("Purchase Amount"), kYellow, f::PurchaseAmount, {215, 79, 121, 21}, QColor(0, 128, 0), true);
  EditRedemptionAmount = box(QStringLiteral("Redemption Amount"), kYellow, f::RedemptionAmount, {215, 104, 121, 21}, QColor(128, 0, 0), true);
  EditNAV = box(QStringLiteral("NAV"), kYellow, f::NAV, {215, 130, 50, 21}, kNavy, true);
  DBEditPurchShs = box(QStringLiteral("Purchase Shares this Transaction"), Qt::white, f::PurchShs, {215, 155, 121, 21}, kGray, false);
  DBEditSaleShs = box(QStringLiteral("Sale Shares this Transaction"), Qt::white, f::SaleShs, {215, 180, 121, 21}, kGray, false);
  DBEditCSS = box(QStringLiteral("Cost of Shares Sold"), Qt::white, f::CostOfSharesSold, {215, 205, 121, 21}, kGray, false);
  DBEditSB = box(QStringLiteral("Share Balance"), Qt::white, f::ShareBalance, {215, 230, 121, 21}, kGray, false);
  DBEditMarketValue = box(QStringLiteral("Market Value"), Qt::white, f::MarketValue, {215, 255, 121, 21}, kGray, false);
  DBEditCTC = box(QStringLiteral("Cumulative Tax Cost"), Qt::white, f::CumulativeTaxCost, {215, 280, 121, 21}, kGray, false);
  DBEditAvgCost = box(QStringLiteral("Avg. Cost per Share (Tax Basis),  $"), Qt::white, f::AvgCost, {215, 305, 121, 21}, kGray, false);
  // The net investment box has no caption of its own; it sits at x 344 on the Self row.
  DBEdit1 = box(QString(), Qt::white, f::NetInvestment, {344, 54, 121, 21}, kGray, false);
  // The label helper first centres the caption on y 65; the move then puts its top-left at (253,
  // 58), between the check box and the box at x 344.
  label(QStringLiteral("Net Inv. to Date"), Qt::white, 253, 58 + 7, false)->move(253, 58);

  // Four lines at a slightly tighter leading, so that the record number below stays clear.
  HelpLabel = new QLabel(QStringLiteral("<div style=\"line-height:80%\">After posting any edits, return to "
                                        "Table View to recalculate.</div>"),
                         ScrollBox);
  HelpLabel->setGeometry(362, 262, 101, 63);
  HelpLabel->setWordWrap(true);
  HelpLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  HelpLabel->setFont(arial(k8pt, true));
  colour(HelpLabel, QPalette::WindowText, kSilver);
  // The label starts empty; DataSource1DataChange gives it text and resizes it to fit.
  RecNoLabel = new QLabel(ScrollBox);
  RecNoLabel->move(367, 309);
  RecNoLabel->setFont(arial(k8pt, true));
  colour(RecNoLabel, QPalette::WindowText, QColor(0, 255, 255));

  // The chain runs through the six entry controls, then the navigator, Window Print and OK; the
  // derived boxes take no focus and stay out of it.
  setTabOrder(EditTransactionDate, EditTransaction);
  setTabOrder(EditTransaction, CheckBoxSelf);
  setTabOrder(CheckBoxSelf, EditPurchaseAmount);
  setTabOrder(EditPurchaseAmount, EditRedemptionAmount);
  setTabOrder(EditRedemptionAmount, EditNAV);
  setTabOrder(EditNAV, DBNavigator);
  setTabOrder(DBNavigator, PrintFormBtn);
  setTabOrder(PrintFormBtn, OKBtn1);

  // Every data event other than a state change or a record update refreshes the record number, so
  // typing in a box does not trigger it.
  DataSource1.setHandler([this](kova::DataEvent event, const kova::Field*) {
    if (event != kova::DataEvent::StateChanged && event != kova::DataEvent::UpdateRecord) DataSource1DataChange();
  });
  move(76, 36);
}

TDetailView::~TDetailView() {
  // Going away detaches the data source from the Table View's table; the controls go after it.
  DataSource1.setDataSet(nullptr);
}

// The number is not worked out here but copied from the Table View's own label, since both show
// the same table; adjustSize keeps longer text from being cut off.
void TDetailView::DataSource1DataChange() {
  RecNoLabel->setText(tableView_->RecNoLabel->text());
  RecNoLabel->adjustSize();
}

void TDetailView::CheckBoxSelfEnter() { colour(CheckBoxSelf, QPalette::Window, kSilver); }

void TDetailView::CheckBoxSelfExit() { colour(CheckBoxSelf, QPalette::Window, kNavy); }

void TDetailView::PrintFormButtonClick() { kova::platform::PrintWindow(*this); }

// The base show runs first; setting the focus afterwards moves it off any box the dialog chose
// while showing.
void TDetailView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Panel1->setFocus(Qt::OtherFocusReason);
}

bool TDetailView::event(QEvent* event) {
  // The dialog gives the focus to its first box when it becomes active; it rests on the top panel.
  if (event->type() == QEvent::WindowActivate && !activated_) {
    activated_ = true;
    // The base handler runs first so that its own focus placement is done before the panel takes
    // the focus back.
    const bool handled = QDialog::event(event);
    Panel1->setFocus(Qt::OtherFocusReason);
    return handled;
  }
  return QDialog::event(event);
}

void TDetailView::done(int result) {
  // Text typed into a box is written to its field, as when the box loses the focus; the record
  // stays in edit for the Table View to post or cancel.
  if (auto* edit = qobject_cast<kova::DBEdit*>(focusWidget())) edit->updateRecord();
  QDialog::done(result);
}

void TDetailView::keyPressEvent(QKeyEvent* event) {
  // Escape with no modifier is dropped, so the dialog does not reject; with a modifier held the
  // key goes to the base handling.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) return;
  QDialog::keyPressEvent(event);
}
