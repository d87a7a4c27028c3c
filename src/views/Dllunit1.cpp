/*
 * Builds the Table View window in code. The window has a menu bar and a fixed 624 by 420 client
 * area holding a toolbar panel, the grid, a navigator, a detail button, the edit-cell indicator
 * and the command buttons. The grid and navigator are bound to ViewForm's DataSource1 over Table1.
 * The constructor gives Table1 the table view's fields and routes data events to the record-number
 * label. Window activation refreshes the table-name label, and entering a grid column switches the
 * indicator between its two looks. Detail opens a modal Detail View that shares Table1.
 */
#include "views/Dllunit1.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "dbwidgets/DBGrid.h"
#include "dbwidgets/DBNavigator.h"
#include "ledger/fundrecord.h"
#include "platform/Application.h"
#include "views/TVDetail.h"
#include "views/ViewPictures.h"
#include "views/ViewControls.h"
#include "views/ViewStyle.h"

using kova::platform::Guarded;

using namespace view_style;

TDllForm1::TDllForm1(QWidget* parent) : ViewForm(parent) {
  setObjectName(QStringLiteral("DllForm1"));
  setWindowTitle(QStringLiteral("KOVA:  Table View"));
  // CustomizeWindowHint drops the default title-bar buttons, so only minimize and close are added
  // back and there is no maximize button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  buildMenu();
  buildWindow();
  // Clearing first leaves Table1 with just the table view's fields, added in the order the spec
  // list gives them.
  Table1.clearFields();
  for (const kova::FieldSpec& field : kova::fundFieldSpecs(kova::FundView::TableView)) Table1.addField(field);
  // Every data event except a state change or a record update refreshes the record-number label.
  // The Field argument is not used.
  DataSource1.setHandler([this](kova::DataEvent event, const kova::Field*) {
    if (event != kova::DataEvent::StateChanged && event != kova::DataEvent::UpdateRecord) DataSource1DataChange();
  });
  move(3, 7);  // the frame's place on the screen
}

void TDllForm1::buildMenu() {
  MainMenu1 = new QMenuBar(this);
  // Each menu action runs a member of this form through AddCommand. The pointer-to-member type
  // also accepts the handlers this form inherits from ViewForm, such as AppendButtonClick.
  auto item = [this](QMenu* menu, const QString& caption, void (TDllForm1::*handler)()) {
    return AddCommand(this, menu, caption, handler);
  };
  File1 = MainMenu1->addMenu(QStringLiteral("&File"));
  AppendRecord1 = item(File1, QStringLiteral("A&ppend Record"), &TDllForm1::AppendButtonClick);
  RecalculateTable1 = item(File1, QStringLiteral("&Recalculate Table"), &TDllForm1::RecalculateBtnClick);
  File1->addSeparator();
  About1 = item(File1, QStringLiteral("&About KOVA"), &TDllForm1::About1Click);
  File1->addSeparator();
  CloseWindow1 = item(File1, QStringLiteral("&Close Window"), &TDllForm1::CloseWindow1Click);
  View1 = MainMenu1->addMenu(QStringLiteral("&View"));
  Detail1 = item(View1, QStringLiteral("&Detail"), &TDllForm1::DetailClick);
  AddUtilityMenus(MainMenu1);
}

void TDllForm1::buildWindow() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The menu bar sits in the layout's menu-bar slot, above Client and outside its 624 by 420 area.
  layout->setMenuBar(MainMenu1);
  // The window is fixed at the layout's size hint: the menu bar's height plus Client's 420, by
  // 624. The user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  Client = new QWidget(this);
  Client->setFixedSize(624, 420);
  layout->addWidget(Client);
  setAutoFillBackground(true);
  colour(this, QPalette::Window, kSilver);
  Client->setAutoFillBackground(true);
  colour(Client, QPalette::Window, kSilver);

  Panel1 = new QFrame(Client);
  Panel1->setGeometry(0, 0, 624, 33);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setAutoFillBackground(true);
  colour(Panel1, QPalette::Window, kSilver);
  AddUtilityButtons(Panel1, 4);
  TableNameLabel = new QLabel(Panel1);
  TableNameLabel->setFont(arial(k10pt, true));
  colour(TableNameLabel, QPalette::WindowText, Qt::white);
  TableNameLabel->move(134, 8);
  // The label holds one blank until an activation writes the table's file name into it.
  setLabel(TableNameLabel, QStringLiteral(" "));

  DBGrid1 = new kova::DBGrid(Client);
  DBGrid1->setGeometry(0, 33, 624, 318);
  DBGrid1->setFont(arial(k10pt, true));
  colour(DBGrid1, QPalette::Base, kAqua);
  colour(DBGrid1, QPalette::Text, Qt::black);
  DBGrid1->setTitleFont(arial(k10pt, true));
  DBGrid1->setTitleColor(kMaroon);
  DBGrid1->setDataSource(&DataSource1);
  // Entering a column runs DBGrid1ColEnter, which sets the edit-cell indicator for that column.
  connect(DBGrid1, &kova::DBGrid::colEnter, this, Guarded([this] { DBGrid1ColEnter(); }));

  RecNoLabel = new QLabel(Client);
  RecNoLabel->setFont(arial(k8pt, true));
  colour(RecNoLabel, QPalette::WindowText, Qt::white);
  // The label is placed here with no text. Its text and size come from the first data change
  // through setLabel.
  RecNoLabel->move(18, 360);

  DBNavigator1 = new kova::DBNavigator(Client);
  DBNavigator1->setGeometry(12, 381, 226, 25);
  DBNavigator1->setVisibleButtons({kova::DBNavigator::First, kova::DBNavigator::Prior, kova::DBNavigator::Next,
                                   kova::DBNavigator::Last, kova::DBNavigator::Insert, kova::DBNavigator::Delete,
                                   kova::DBNavigator::Edit, kova::DBNavigator::Post, kova::DBNavigator::Cancel});
  DBNavigator1->setShowHints(true);
  DBNavigator1->setDataSource(&DataSource1);

  Detail = new QToolButton(Client);
  Detail->setGeometry(245, 381, 25, 26);
  Detail->setToolTip(QStringLiteral("Current Record Detail View"));
  Detail->setIcon(view_pictures::DetailGlyph());
  Detail->setIconSize(QSize(18, 18));
  Detail->setFocusPolicy(Qt::NoFocus);
  connect(Detail, &QToolButton::clicked, this, Guarded([this] { DetailClick(); }));
  DetailLabel = new QLabel(QStringLiteral("Detail"), Client);
  DetailLabel->setGeometry(238, 407, 38, 16);
  DetailLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  DetailLabel->setFont(arial(k7pt, false));
  colour(DetailLabel, QPalette::WindowText, Qt::black);

  Bevel1 = new QFrame(Client);
  Bevel1->setGeometry(286, 374, 75, 33);
  Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  EditFieldLabel = new QLabel(Client);
  EditFieldLabel->setGeometry(290, 375, 67, 14);
  EditFieldLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  EditFieldLabel->setFont(arial(k8pt, false));
  colour(EditFieldLabel, QPalette::WindowText, Qt::white);
  GoLightImage = new QLabel(Client);
  // Both lamps share one 16 by 16 spot. Each starts hidden, and ShowEditCell or ShowNonEditCell
  // shows one and hides the other.
  GoLightImage->setGeometry(316, 388, 16, 16);
  GoLightImage->setPixmap(view_pictures::GoLamp());
  GoLightImage->hide();
  StopLightImage = new QLabel(Client);
  // Until the first ShowEditCell or ShowNonEditCell call, neither lamp is visible and
  // EditFieldLabel is empty.
  StopLightImage->setGeometry(316, 388, 16, 16);
  StopLightImage->setPixmap(view_pictures::StopLamp());
  StopLightImage->hide();

  auto button = [this](const QRect& place, const QString& caption, const QColor& ink, int pixels,
                       const QString& hint, const QIcon& icon) {
    return view_controls::CommandButton(Client, place, caption, ink, pixels, hint, icon);
  };
  AppendButton = button({377, 365, 118, 25}, QStringLiteral("Append Record"), kMaroon, k8pt,
                        QStringLiteral("Add record to end of table"), view_pictures::AppendGlyph());
  RecalculateBtn = button({377, 391, 118, 25}, QStringLiteral("Recalculate"), kMaroon, k8pt,
                          QStringLiteral("Recalculate table"), view_pictures::RecalculateGlyph());
  PrintFormButton = button({500, 365, 108, 25}, QStringLiteral(" Window Print"), Qt::black, k8pt,
                           QStringLiteral("Print current window contents"), view_pictures::PrintGlyph());
  OKBtn1 = button({500, 391, 108, 25}, QStringLiteral("OK"), Qt::black, k10pt, QStringLiteral("Close Window"),
                  view_pictures::OkGlyph());
  connect(AppendButton, &QPushButton::clicked, this, Guarded([this] { AppendButtonClick(); }));
  connect(RecalculateBtn, &QPushButton::clicked, this, Guarded([this] { RecalculateBtnClick(); }));
  connect(PrintFormButton, &QPushButton::clicked, this, Guarded([this] { PrintFormButtonClick(); }));
  // OK accepts the dialog, which ends the modal run the window was shown with.
  connect(OKBtn1, &QPushButton::clicked, this, &QDialog::accept);

  // The tab chain runs through the grid, then the navigator, then the four buttons. The Detail
  // button has NoFocus and is never in the chain.
  setTabOrder(DBGrid1, DBNavigator1);
  setTabOrder(DBNavigator1, AppendButton);
  setTabOrder(AppendButton, RecalculateBtn);
  setTabOrder(RecalculateBtn, PrintFormButton);
  setTabOrder(PrintFormButton, OKBtn1);
}

void TDllForm1::setLabel(QLabel* label, const QString& caption) {
  label->setText(caption);
  label->adjustSize();  // labels are sized to their text
}

// The base class handles the event first. FormActivate then runs on every activation, and the
// base's result is returned unchanged.
bool TDllForm1::event(QEvent* event) {
  const bool handled = ViewForm::event(event);
  if (event->type() == QEvent::WindowActivate) kova::platform::RunGuarded([this] { FormActivate(); });
  return handled;
}

void TDllForm1::showEvent(QShowEvent* event) {
  ViewForm::showEvent(event);
  // On every showing, the keyboard focus starts in the grid.
  DBGrid1->setFocus(Qt::OtherFocusReason);
}

void TDllForm1::FormActivate() {
  // The bare file name: everything after the last folder separator.
  setLabel(TableNameLabel, SelectedTableFileName());
  // Only when the selected column is the transaction date does activation set the indicator to
  // Edit Cell. On any other column the indicator keeps its look until the grid reports a column
  // entry.
  if (const kova::Field* f = DBGrid1->selectedField(); f && f->name() == kova::fund::TransactionDate) ShowEditCell();
}

void TDllForm1::DBGrid1ColEnter() {
  const kova::Field* f = DBGrid1->selectedField();
  if (!f) return;
  // Derived fields show Non-edit Cell and every other field shows Edit Cell. With no selected
  // field the indicator is left as it is.
  if (kova::isDerivedField(f->name()))
    ShowNonEditCell();
  else
    ShowEditCell();
}

void TDllForm1::ShowEditCell() {
  // The ink is white here; ShowNonEditCell sets it to kGray.
  colour(EditFieldLabel, QPalette::WindowText, QColor(255, 255, 255));
  EditFieldLabel->setText(QStringLiteral("Edit Cell"));
  GoLightImage->show();
  StopLightImage->hide();
}

void TDllForm1::ShowNonEditCell() {
  colour(EditFieldLabel, QPalette::WindowText, kGray);
  EditFieldLabel->setText(QStringLiteral("Non-edit Cell"));
  StopLightImage->show();
  GoLightImage->hide();
}

void TDllForm1::DataSource1DataChange() { setLabel(RecNoLabel, RecordNumberCaption()); }

void TDllForm1::DetailClick() {
  // The unique_ptr owns the Detail View and deletes it when this method returns, after the modal
  // exec() has ended.
  auto detail = std::make_unique<TDetailView>(this);
  // The Detail View's data source runs over this window's Table1, so it opens on the current
  // record, and its edits go to the same table.
  detail->DataSource1.setDataSet(&Table1);
  // The record-number text is copied once, when the Detail View opens.
  detail->RecNoLabel->setText(RecNoLabel->text());
  detail->RecNoLabel->adjustSize();
  detail->exec();
}
