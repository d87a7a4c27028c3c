/*
 * Builds the Form View, which shows one fund record at a time as labelled boxes. From the top,
 * Client holds a toolbar panel with the table name, a navy command panel with the navigator and
 * the buttons, and a record panel. In the record panel the entry fields are editable and the
 * derived fields are grey and read-only. The menu is built first, because Client's height is the
 * window's height less the menu bar's size hint, and the panels stack down from that. Activation
 * refreshes the table name and puts the first focus on the command panel. Today and Table Print
 * first write any text being typed in a box.
 */
#include "views/Fv.h"

#include <QAction>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "dbwidgets/DBCheckBox.h"
#include "dbwidgets/DBEdit.h"
#include "dbwidgets/DBNavigator.h"
#include "ledger/fundrecord.h"
#include "platform/Application.h"
#include "platform/WindowPlace.h"
#include "print/TableReport.h"
#include "views/Shell.h"
#include "views/ViewPictures.h"
#include "views/ViewControls.h"
#include "views/ViewStyle.h"

using kova::platform::Guarded;

namespace {

using namespace view_style;

// The outer size the window asks for; the window itself (menu bar and client area) is that less a
// dialog frame and caption.
constexpr int kOuterWidth = 620;
// kFrame and kCaption come from ViewStyle. The menu bar's height is subtracted from kHeight later,
// in the constructor.
constexpr int kOuterHeight = 477;
constexpr int kWidth = kOuterWidth - 2 * kFrame;
constexpr int kHeight = kOuterHeight - 2 * kFrame - kCaption;

// The toolbar occupies y 0 to 28, the command panel starts at 29, and the record panel starts at
// 87 (29 + 58).
constexpr int kToolBarHeight = 29;
constexpr int kCommandPanelHeight = 58;
// Labels end at x 250, leaving a gap of 14 before the boxes, which start at x 264.
constexpr int kLabelRight = 250;  // where the record panel's labels end

}  // namespace

TFormView::TFormView(QWidget* parent) : ViewForm(parent) {
  setObjectName(QStringLiteral("FormView"));
  setWindowTitle(QStringLiteral("KOVA:  Form View"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  // Set on the window itself, so children that set no font of their own inherit it.
  QFont sans(QStringLiteral("MS Sans Serif"));
  sans.setPixelSize(k8pt);
  setFont(sans);
  colour(this, QPalette::WindowText, Qt::black);

  buildMenu();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(MainMenu1);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  Client = new QWidget(this);
  // This must follow buildMenu, which creates MainMenu1. Menu bar plus Client together make up
  // kHeight.
  Client->setFixedSize(kWidth, kHeight - MainMenu1->sizeHint().height());
  layout->addWidget(Client);
  buildToolBar();
  buildCommandPanel();
  buildRecordPanel();

  // The chain runs through the command panel's controls, then Today, then the entry boxes from top
  // to bottom. It does not place the read-only boxes.
  setTabOrder(DBNavigator, AppendButton);
  setTabOrder(AppendButton, RecalculateBtn);
  setTabOrder(RecalculateBtn, PrintFormBtn);
  setTabOrder(PrintFormBtn, TablePrnBtn);
  setTabOrder(TablePrnBtn, OKBtn1);
  setTabOrder(OKBtn1, TodayButton);
  setTabOrder(TodayButton, EditTransactionDate);
  setTabOrder(EditTransactionDate, EditTransaction);
  setTabOrder(EditTransaction, CheckBoxSelf);
  setTabOrder(CheckBoxSelf, EditPurchaseAmount);
  setTabOrder(EditPurchaseAmount, EditRedemptionAmount);
  setTabOrder(EditRedemptionAmount, EditNAV);

  // Clearing first leaves Table1 with just the form view's fields.
  Table1.clearFields();
  for (const kova::FieldSpec& field : kova::fundFieldSpecs(kova::FundView::FormView)) Table1.addField(field);
  // Every data event except a state change or a record update refreshes the record-number label.
  DataSource1.setHandler([this](kova::DataEvent event, const kova::Field*) {
    if (event != kova::DataEvent::StateChanged && event != kova::DataEvent::UpdateRecord) DataSource1DataChange();
  });
  kova::platform::CentreOnScreenWhenShown(this);
}

void TFormView::buildMenu() {
  MainMenu1 = new QMenuBar(this);
  auto item = [this](QMenu* menu, const QString& caption, void (TFormView::*handler)()) {
    return AddCommand(this, menu, caption, handler);
  };
  File1 = MainMenu1->addMenu(QStringLiteral("&File"));
  AppendRecord1 = item(File1, QStringLiteral("A&ppend Record"), &TFormView::AppendButtonClick);
  RecalculateTable1 = item(File1, QStringLiteral("&Recalculate Table"), &TFormView::RecalculateBtnClick);
  // Table Print is in this window's File menu as well as on its button.
  TablePrint1 = item(File1, QStringLiteral("&Table Print"), &TFormView::TablePrnBtnClick);
  File1->addSeparator();
  About1 = item(File1, QStringLiteral("&About KOVA"), &TFormView::About1Click);
  File1->addSeparator();
  CloseWindow1 = item(File1, QStringLiteral("&Close Window"), &TFormView::CloseWindow1Click);
  AddUtilityMenus(MainMenu1);
}

void TFormView::buildToolBar() {
  Panel3 = new QFrame(Client);
  Panel3->setGeometry(0, 0, kWidth, kToolBarHeight);
  Panel3->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel3->setAutoFillBackground(true);
  colour(Panel3, QPalette::Window, kSilver);
  AddUtilityButtons(Panel3, 2);
  // The label holds one blank until FormActivate writes the table's file name into it.
  TableNameLabel = new QLabel(QStringLiteral(" "), Panel3);
  TableNameLabel->setFont(arial(k10pt, true));
  colour(TableNameLabel, QPalette::WindowText, Qt::white);
  TableNameLabel->move(134, 6);
  TableNameLabel->adjustSize();
}

void TFormView::buildCommandPanel() {
  Panel1 = new QFrame(Client);
  Panel1->setGeometry(0, kToolBarHeight, kWidth, kCommandPanelHeight);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setAutoFillBackground(true);
  colour(Panel1, QPalette::Window, kNavy);
  Panel1->setFocusPolicy(Qt::ClickFocus);  // holds the focus when the window opens

  DBNavigator = new kova::DBNavigator(Panel1);
  DBNavigator->setGeometry(12, 18, 235, 25);
  DBNavigator->setVisibleButtons({kova::DBNavigator::First, kova::DBNavigator::Prior, kova::DBNavigator::Next,
                                  kova::DBNavigator::Last, kova::DBNavigator::Insert, kova::DBNavigator::Delete,
                                  kova::DBNavigator::Edit, kova::DBNavigator::Post, kova::DBNavigator::Cancel});
  DBNavigator->setFlat(true);
  DBNavigator->setShowHints(true);
  DBNavigator->setDataSource(&DataSource1);
  // Flat buttons show what is behind them; their dark glyphs need a light strip on the navy panel.
  DBNavigator->setAutoFillBackground(true);
  colour(DBNavigator, QPalette::Window, kSilver);

  auto button = [this](const QRect& place, const QString& caption, const QColor& ink, int pixels,
                       const QString& hint, const QIcon& icon) {
    return view_controls::CommandButton(Panel1, place, caption, ink, pixels, hint, icon);
  };
  AppendButton = button({297, 4, 118, 25}, QStringLiteral("Append Record"), kMaroon, k8pt,
                        QStringLiteral("Add record to end of table"), view_pictures::AppendGlyph());
  RecalculateBtn = button({297, 30, 118, 25}, QStringLiteral("Recalculate"), kMaroon, k8pt,
                          QStringLiteral("Recalculate table"), view_pictures::RecalculateGlyph());
  PrintFormBtn = button({418, 4, 108, 25}, QStringLiteral(" Window Print"), Qt::black, k8pt,
                        QStringLiteral("Print current window contents"), view_pictures::PrintGlyph());
  TablePrnBtn = button({418, 30, 108, 25}, QStringLiteral(" Table Print"), Qt::black, k8pt,
                       QStringLiteral("Print current table contents"), view_pictures::TablePrintGlyph());
  // The button's middle, 15 + 31 / 2, is about 30, so it is centred in the 58-pixel-high panel.
  OKBtn1 = button({535, 15, 67, 31}, QStringLiteral("OK"), Qt::black, k10pt, QStringLiteral("Close Window"),
                  view_pictures::OkGlyph());
  connect(AppendButton, &QPushButton::clicked, this, Guarded([this] { AppendButtonClick(); }));
  connect(RecalculateBtn, &QPushButton::clicked, this, Guarded([this] { RecalculateBtnClick(); }));
  connect(PrintFormBtn, &QPushButton::clicked, this, Guarded([this] { PrintFormButtonClick(); }));
  connect(TablePrnBtn, &QPushButton::clicked, this, Guarded([this] { TablePrnBtnClick(); }));
  connect(OKBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

void TFormView::buildRecordPanel() {
  const int top = kToolBarHeight + kCommandPanelHeight;
  Panel2 = new QFrame(Client);
  // The record panel takes the rest of Client's height below y 87.
  Panel2->setGeometry(0, top, kWidth, Client->height() - top);
  Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel2->setLineWidth(1);
  Panel2->setContentsMargins(4, 4, 4, 4);
  ScrollBox = new QWidget(Panel2);
  // The contents rect is taken after the 1-pixel frame and the 4-pixel margins are set, so
  // ScrollBox sits inside both.
  ScrollBox->setGeometry(Panel2->contentsRect());
  ScrollBox->setAutoFillBackground(true);
  colour(ScrollBox, QPalette::Window, kSilver);

  // Each label is right-aligned to kLabelRight and centred vertically on `beside`. Example: a
  // label 110 wide and 14 high beside {264, 4, 81, 21} goes to x 140. QRect's centre y is (4 + 24)
  // / 2 = 14, so it goes to y 14 - 7 = 7.
  auto label = [this](const QString& caption, const QColor& ink, const QRect& beside) {
    auto* l = new QLabel(caption, ScrollBox);
    l->setFont(arial(k8pt, true));
    colour(l, QPalette::WindowText, ink);
    l->adjustSize();
    l->move(kLabelRight - l->width(), beside.center().y() - l->height() / 2);
    return l;
  };
  // An empty caption makes no label; the caller then places one itself.
  auto box = [this, &label](const QString& caption, const QColor& labelInk, const char* field, const QRect& place,
                            const QColor& ink, bool editable) {
    // The last argument separates the entry fields (true) from the derived, read-only ones
    // (false). The calls below give the derived ones grey ink and white labels.
    auto* e = view_controls::BoundBox(ScrollBox, &DataSource1, field, place, ink, editable);
    if (!caption.isEmpty()) label(caption, labelInk, place);
    return e;
  };
  namespace f = kova::fund;
  EditTransactionDate =
      box(QStringLiteral("Transaction Date"), kYellow, f::TransactionDate, {264, 4, 81, 21}, Qt::black, true);
  TodayButton = new QPushButton(QStringLiteral("Today"), ScrollBox);
  TodayButton->setGeometry(354, 2, 63, 23);
  TodayButton->setFont(arial(k8pt, false));
  colour(TodayButton, QPalette::ButtonText, Qt::black);
  TodayButton->setToolTip(QStringLiteral("Enter today's date"));
  TodayButton->setIcon(view_pictures::CalendarGlyph());
  TodayButton->setIconSize(QSize(16, 16));
  // The button never takes the dialog's default-button role when it has focus.
  TodayButton->setAutoDefault(false);
  connect(TodayButton, &QPushButton::clicked, this, Guarded([this] { TodayButtonClick(); }));
  EditTransaction = box(QStringLiteral("Transaction"), kYellow, f::Transaction, {264, 29, 250, 21}, kPurple, true);
  CheckBoxSelf = new kova::DBCheckBox(ScrollBox);
  CheckBoxSelf->setGeometry(264, 54, 17, 19);
  CheckBoxSelf->setBackgroundRole(QPalette::Window);  // a check box fills with the button colour
  CheckBoxSelf->setAutoFillBackground(true);
  colour(CheckBoxSelf, QPalette::Window, kSilver);
  CheckBoxSelf->setDataSource(&DataSource1);
  CheckBoxSelf->setDataField(QString::fromLatin1(f::Self));
  // The check box is shaded grey from the time it is entered until it is left.
  connect(CheckBoxSelf, &kova::DBCheckBox::entered, this, [this] { CheckBoxSelfEnter(); });
  connect(CheckBoxSelf, &kova::DBCheckBox::exited, this, [this] { CheckBoxSelfExit(); });
  // The Self label is centred on the check box's 19-pixel height.
  label(QStringLiteral("Self"), kYellow, CheckBoxSelf->geometry());
  EditPurchaseAmount =
      box(QStringLiteral("Purchase Amount"), kYellow, f::PurchaseAmount, {264, 79, 121, 21}, kGreen, true);
  EditRedemptionAmount =
      box(QStringLiteral("Redemption Amount"), kYellow, f::RedemptionAmount, {264, 104, 121, 21}, kMaroon, true);
  EditNAV = box(QStringLiteral("NAV"), kYellow, f::NAV, {264, 130, 50, 21}, kNavy, true);
  DBEditPurchShs = box(QStringLiteral("Purchase Shares this Transaction"), Qt::white, f::PurchShs,
                       {264, 155, 121, 21}, kGray, false);
  DBEditSaleShs = box(QStringLiteral("Sale Shares this Transaction"), Qt::white, f::SaleShs, {264, 180, 121, 21},
                      kGray, false);
  DBEditCSS = box(QStringLiteral("Cost of Shares Sold"), Qt::white, f::CostOfSharesSold, {264, 205, 121, 21},
                  kGray, false);
  DBEditSB = box(QStringLiteral("Share Balance"), Qt::white, f::ShareBalance, {264, 230, 121, 21}, kGray, false);
  DBEditMarketValue =
      box(QStringLiteral("Market Value"), Qt::white, f::MarketValue, {264, 255, 121, 21}, kGray, false);
  DBEditCTC = box(QStringLiteral("Cumulative Tax Cost"), Qt::white, f::CumulativeTaxCost, {264, 280, 121, 21},
                  kGray, false);
  DBEditAvgCost = box(QStringLiteral("Avg. Cost per Share (Tax Basis),  $"), Qt::white, f::AvgCost,
                      {264, 305, 121, 21}, kGray, false);
  // This box has no caption, so box() makes no label for it.
  DBEdit1 = box(QString(), Qt::white, f::NetInvestment, {393, 54, 121, 21}, kGray, false);
  // The label is first placed against an empty rect, then moved to the check box's row, between
  // the check box and this box at x 393.
  label(QStringLiteral("Net Inv. to Date"), Qt::white, {})->move(302, 58);

  Bevel1 = new QFrame(ScrollBox);
  Bevel1->setGeometry(450, 278, 137, 29);
  Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  RecNoLabel = new QLabel(ScrollBox);
  // The record number sits inside the sunken bevel at (450, 278).
  RecNoLabel->move(471, 285);
  RecNoLabel->setFont(arial(k8pt, true));
  colour(RecNoLabel, QPalette::WindowText, Qt::white);
}

bool TFormView::event(QEvent* event) {
  const bool handled = ViewForm::event(event);
  if (event->type() == QEvent::WindowActivate) {
    // Becoming active gives the focus to the first box; for a new showing it rests on the
    // command panel instead.
    if (!focusPlaced_) Panel1->setFocus(Qt::OtherFocusReason);
    // focusPlaced_ is cleared on each showing, so only the first activation after a showing moves
    // the focus. Later activations, such as returning from another window, leave the focus where
    // it was.
    focusPlaced_ = true;
    kova::platform::RunGuarded([this] { FormActivate(); });
  }
  return handled;
}

void TFormView::showEvent(QShowEvent* event) {
  ViewForm::showEvent(event);
  // Cleared so that the next activation puts the focus back on Panel1.
  focusPlaced_ = false;
  // Focus is placed here and again at the first activation, because activation would otherwise
  // give it to the first box.
  Panel1->setFocus(Qt::OtherFocusReason);
}

void TFormView::FormActivate() {
  TableNameLabel->setText(SelectedTableFileName());
  TableNameLabel->adjustSize();
}

// Returns true when no DBEdit has the focus. Otherwise it returns whether updateRecord succeeded
// in writing the focused box's text to its field. On false, callers stop without acting.
bool TFormView::takeTypedText() {
  auto* edit = qobject_cast<kova::DBEdit*>(focusWidget());
  // Any focused widget other than a DBEdit, or no focused widget, counts as success.
  return !edit || edit->updateRecord();
}

void TFormView::TodayButtonClick() {
  // A date still being typed into the date box gives way to today's.
  if (!takeTypedText()) return;
  const QDate today = QDate::currentDate();
  // The table is put into edit, the date is set and the record is posted, so today's date is saved
  // at once rather than left pending.
  Table1.edit();
  Table1.fieldByName(kova::fund::TransactionDate).setAsDate(kova::Date::fromYmd(today.year(), today.month(), today.day()));
  Table1.post();
}

// The grey shade marks the check box while it is entered; CheckBoxSelfExit puts the silver back.
void TFormView::CheckBoxSelfEnter() { colour(CheckBoxSelf, QPalette::Window, kGray); }

void TFormView::CheckBoxSelfExit() { colour(CheckBoxSelf, QPalette::Window, kSilver); }

void TFormView::DataSource1DataChange() {
  RecNoLabel->setText(RecordNumberCaption());
  RecNoLabel->adjustSize();
}

void TFormView::TablePrnBtnClick() {
  // The report walks the table with the boxes detached from it, so text still being typed (as
  // when the command comes from the menu) is written to its field first, or it would be lost.
  if (!takeTypedText()) return;
  // When shell() returns null, the report is called with an empty path and a null status window.
  const kova::views::Shell* s = kova::views::shell();
  kova::print::PrintTableReport(Table1, s ? s->SelectedTablePath() : QString(), this,
                                s ? s->ReportStatusWindow() : nullptr);
}
