/*
 * The main switchboard window. It builds a fixed-size navy client area with a tool strip, a
 * backdrop picture, a banner, a path edit and five buttons, each button sitting on its own raised
 * bevel frame. It then builds a menu bar whose items call the same handlers as the buttons. The
 * text of TableNameEdit1 is the shared state: selecting a table fills it, the view buttons and
 * menu items open what it holds, and the views read it through SelectedTablePath once the
 * constructor registers the window with setShell. nameControls reads the pointers that buildWindow
 * and buildMenu set, so it must run after both.
 */
#include "app/Appunit1.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <stdexcept>

#include "app/CreateFund.h"
#include "app/Globals.h"
#include "app/Pictures.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "util/Docform.h"
#include "util/Launch.h"
#include "views/ViewOpen.h"
#include "views/ViewPictures.h"

using kova::platform::Guarded;

namespace {

// Number of hidden recent-file actions made in the File menu; nameControls names six MRU slots, so
// the two counts must agree.
constexpr int kRecentCount = 6;

const QColor kNavy(0, 0, 128);
const QColor kAqua(0, 255, 255);
const QColor kMaroon(128, 0, 0);
const QColor kGrey(128, 128, 128);

// Sizes are given in pixels rather than points, to match the pixel geometry used everywhere in the
// fixed layout.
QFont arial(int pixels, bool bold, bool italic = false) {
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(pixels);
  f.setBold(bold);
  f.setItalic(italic);
  return f;
}

// Three roles are set so one helper colours labels (WindowText), edits (Text) and buttons
// (ButtonText).
void setTextColour(QWidget* w, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, colour);
  p.setColor(QPalette::Text, colour);
  p.setColor(QPalette::ButtonText, colour);
  w->setPalette(p);
}

// adjustSize runs before move, so the label takes the size of its text and only its top-left
// corner is placed; a caller that needs a set size sets it afterwards, as Version does.
QLabel* label(QWidget* parent, const QString& text, int x, int y, const QFont& font,
              const QColor& colour) {
  auto* l = new QLabel(text, parent);
  l->setFont(font);
  setTextColour(l, colour);
  l->adjustSize();
  l->move(x, y);
  return l;
}

}  // namespace

TAppForm1::TAppForm1(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("KOVA:  Main Switchboard"));
  setWindowIcon(pictures::ProgramIconSet());
  buildWindow();
  buildMenu();
  // The layout is fixed: the window keeps the size of its menu bar and client area.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  setWindowFlag(Qt::WindowMaximizeButtonHint, false);
  nameControls();
  FormCreate();
  kova::views::setShell(this);  // the views read the selected path and redraw the recent list here
}

// The controls carry their names, so that other windows and tools can find them by name.
void TAppForm1::nameControls() {
  setObjectName(QStringLiteral("AppForm1"));
  // The separators are QActions and therefore QObjects, so they take names like the widgets do;
  // the menu bar is named MainMenu1.
  const std::pair<QObject*, const char*> names[] = {
      {Panel2, "Panel2"}, {CalcSpeedButton, "CalcSpeedButton"},
      {CalenSpeedButton, "CalenSpeedButton"}, {DocSpeedButton, "DocSpeedButton"},
      {Image1, "Image1"}, {Panel1, "Panel1"}, {Label1, "Label1"},
      {PublisherLabel, "PublisherLabel"}, {Version, "Version"},
      {OpenTableLabel1, "OpenTableLabel1"}, {TableNameEdit1, "TableNameEdit1"},
      {SelectBtn1, "SelectBtn1"}, {ViewBtn1, "ViewBtn1"}, {FormViewButton, "FormViewButton"},
      {NewTableButton, "NewTableButton"}, {ExitButton, "ExitButton"},
      {menuBar(), "MainMenu1"}, {File1, "File1"}, {SelectFund1, "SelectFund1"},
      {CreateFundTable1, "CreateFundTable1"}, {N2, "N2"}, {About1, "About1"}, {N1, "N1"},
      {MRUSeparator, "MRUSeparator"}, {Exit1, "Exit1"}, {Views1, "Views1"},
      {TableView1, "TableView1"}, {FormView1, "FormView1"}, {Utilities1, "Utilities1"},
      {Calculator1, "Calculator1"}, {Calendar1, "Calendar1"},
      {Documentation1, "Documentation1"}, {Read1, "Read1"}};
  for (const auto& [object, name] : names) object->setObjectName(QString::fromLatin1(name));
  // buildWindow fills Bevels as indexes 0 to 4, but the names count from 1, so Bevels[0] becomes
  // Bevel1.
  for (int i = 0; i < 5; ++i) Bevels[i]->setObjectName(QStringLiteral("Bevel%1").arg(i + 1));
  for (int k = 0; k < 6; ++k) MRU[k]->setObjectName(QStringLiteral("MRU%1").arg(k + 1));
}

TAppForm1::~TAppForm1() {
  // The shell is cleared only if it still points here, so a switchboard registered later is not
  // unset by an older one being destroyed.
  if (kova::views::shell() == this) kova::views::setShell(nullptr);
  kova::platform::RunGuarded([this] { FormDestroy(); });
}

void TAppForm1::buildWindow() {
  auto* client = new QWidget(this);
  // With the fixed size constraint, the window's size is the menu bar plus this 619 by 415 area.
  client->setFixedSize(619, 415);
  client->setAutoFillBackground(true);
  QPalette navy = client->palette();
  navy.setColor(QPalette::Window, kNavy);
  client->setPalette(navy);
  QFont system(QStringLiteral("System"));
  system.setPixelSize(13);
  system.setBold(true);
  client->setFont(system);
  setCentralWidget(client);

  Panel2 = new QFrame(client);
  Panel2->setGeometry(0, 0, 619, 33);
  Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel2->setAutoFillBackground(true);
  // The palette comes from the application rather than from the client, so the strip does not
  // inherit the navy Window colour; only Window is then set to grey.
  QPalette strip = QApplication::palette();
  strip.setColor(QPalette::Window, QColor(192, 192, 192));
  Panel2->setPalette(strip);
  auto toolButton = [this](int x, const QIcon& icon, const QString& hint) {
    auto* b = new QToolButton(Panel2);
    b->setGeometry(x, 4, 25, 25);
    b->setIcon(icon);
    b->setIconSize(QSize(18, 18));
    b->setToolTip(hint);
    // NoFocus keeps the three tool buttons out of the tab order, leaving the edit and the five
    // buttons as the only focus stops.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(false);
    return b;
  };
  CalcSpeedButton = toolButton(12, view_pictures::CalculatorGlyph(), QStringLiteral("Windows Calculator"));
  CalenSpeedButton = toolButton(48, view_pictures::CalendarGlyph(), QStringLiteral("Calendar"));
  DocSpeedButton = toolButton(84, view_pictures::DocumentationGlyph(), QStringLiteral("Online Documentation"));

  Image1 = new QLabel(client);
  Image1->setGeometry(22, 48, 581, 353);
  Image1->setPixmap(pictures::Backdrop(581, 353));
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  Panel1 = new QFrame(client);
  Panel1->setGeometry(46, 62, 533, 59);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setAutoFillBackground(true);
  QPalette banner = Panel1->palette();
  banner.setColor(QPalette::Window, QColor(130, 130, 130));
  Panel1->setPalette(banner);
  // The banner takes no mouse input; it is not disabled, which would grey its caption.
  Panel1->setAttribute(Qt::WA_TransparentForMouseEvents);
  // These coordinates are relative to Panel1, so the caption sits 22 by 12 pixels inside the
  // banner.
  Label1 = label(Panel1, QStringLiteral("KOVA:  Velmora"), 22, 12, arial(29, true), kAqua);

  PublisherLabel = label(client, QStringLiteral("a product of Pellam"), 72, 126,
                         arial(12, true, true), Qt::black);
  Version = label(client, QStringLiteral("v2.0"), 550, 124, arial(11, true), kMaroon);
  Version->setFixedSize(27, 19);
  OpenTableLabel1 = label(client, QStringLiteral("Fund Table:"), 76, 167, arial(13, true), Qt::black);

  TableNameEdit1 = new QLineEdit(client);
  TableNameEdit1->setGeometry(170, 166, 259, 21);
  // No limit below the system's: a path cut short would name another file.  Opening refuses a
  // path beyond the limit with a message.
  TableNameEdit1->setMaxLength(32767);
  TableNameEdit1->setFont(arial(11, true));
  QPalette edit = TableNameEdit1->palette();
  edit.setColor(QPalette::Base, Qt::white);
  edit.setColor(QPalette::Text, kGrey);
  TableNameEdit1->setPalette(edit);

  // Each bevel is 2 pixels larger on every side than its button: {442,164,89,25} gives a bevel at
  // {440,162,93,29}. The bevel is created first, so the later sibling, the button, stacks above
  // it. The bevel lets mouse input through.
  auto button = [this, client](int index, const QString& text, const QRect& place,
                               const QIcon& icon) {
    auto* bevel = new QFrame(client);
    bevel->setGeometry(place.adjusted(-2, -2, 2, 2));
    bevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bevel->setLineWidth(1);
    bevel->setAttribute(Qt::WA_TransparentForMouseEvents);
    Bevels[index] = bevel;
    auto* b = new QPushButton(icon, text, client);
    b->setGeometry(place);
    b->setFont(arial(13, true));
    b->setAutoDefault(false);
    return b;
  };
  SelectBtn1 = button(0, QStringLiteral("Select..."), {442, 164, 89, 25}, pictures::SelectGlyph());
  ViewBtn1 = button(1, QStringLiteral("Table View"), {249, 255, 113, 25}, pictures::TableViewGlyph());
  FormViewButton = button(2, QStringLiteral("Form View"), {249, 289, 113, 25}, pictures::FormViewGlyph());
  NewTableButton = button(3, QStringLiteral("Create New Fund Table"), {208, 324, 195, 25},
                          pictures::NewTableGlyph());
  ExitButton = button(4, QStringLiteral("Exit"), {272, 358, 67, 25},
                      style()->standardIcon(QStyle::SP_DialogCloseButton));

  // StrongFocus together with the chain below gives the tab order edit, Select, Table View, Form
  // View, Create, Exit.
  for (QWidget* w : {static_cast<QWidget*>(TableNameEdit1), static_cast<QWidget*>(SelectBtn1),
                     static_cast<QWidget*>(ViewBtn1), static_cast<QWidget*>(FormViewButton),
                     static_cast<QWidget*>(NewTableButton), static_cast<QWidget*>(ExitButton)})
    w->setFocusPolicy(Qt::StrongFocus);
  setTabOrder(TableNameEdit1, SelectBtn1);
  setTabOrder(SelectBtn1, ViewBtn1);
  setTabOrder(ViewBtn1, FormViewButton);
  setTabOrder(FormViewButton, NewTableButton);
  setTabOrder(NewTableButton, ExitButton);

  connect(SelectBtn1, &QPushButton::clicked, this, Guarded([this] { SelectBtn1Click(); }));
  connect(ViewBtn1, &QPushButton::clicked, this, Guarded([this] { ViewBtn1Click(); }));
  connect(FormViewButton, &QPushButton::clicked, this, Guarded([this] { FormViewButtonClick(); }));
  connect(NewTableButton, &QPushButton::clicked, this, Guarded([this] { NewTableButtonClick(); }));
  connect(ExitButton, &QPushButton::clicked, this, Guarded([this] { ExitButtonClick(); }));
  connect(CalcSpeedButton, &QToolButton::clicked, this, Guarded([this] { CalcSpeedButtonClick(); }));
  connect(CalenSpeedButton, &QToolButton::clicked, this, Guarded([this] { CalenSpeedButtonClick(); }));
  connect(DocSpeedButton, &QToolButton::clicked, this, Guarded([this] { DocSpeedButtonClick(); }));

  OpenDialog1.options.title = QStringLiteral("Open Fund Table");
  OpenDialog1.options.filter = QStringLiteral("Fund Tables (*.fnd)|*.fnd");
  OpenDialog1.options.initialFileName = QStringLiteral("*.fnd");
  OpenDialog1.options.hideReadOnly = true;
  OpenDialog1.options.pathMustExist = true;
  OpenDialog1.options.fileMustExist = true;
}

void TAppForm1::buildMenu() {
  QMenuBar* bar = menuBar();
  auto item = [this](QMenu* menu, const QString& text, void (TAppForm1::*handler)()) {
    QAction* a = menu->addAction(text);
    // The member pointer is captured by value, so one lambda shape serves every menu item.
    connect(a, &QAction::triggered, this, Guarded([this, handler] { (this->*handler)(); }));
    return a;
  };

  File1 = bar->addMenu(QStringLiteral("&File"));
  SelectFund1 = item(File1, QStringLiteral("&Select Fund"), &TAppForm1::SelectFund1Click);
  CreateFundTable1 = item(File1, QStringLiteral("&Create Fund"), &TAppForm1::CreateFundTable1Click);
  N2 = File1->addSeparator();
  About1 = item(File1, QStringLiteral("&About KOVA"), &TAppForm1::About1Click);
  N1 = File1->addSeparator();
  for (int k = 0; k < kRecentCount; ++k) {
    // The recent slots start blank and hidden. Each slot's data holds its index, 0 to 5, and
    // MRUOpenChild receives the action itself. MRUSeparator is added after them, so it comes
    // before Exit.
    QAction* a = File1->addAction(QString());
    a->setData(k);
    a->setVisible(false);
    connect(a, &QAction::triggered, this, Guarded([this, a] { MRUOpenChild(a); }));
    MRU[k] = a;
  }
  MRUSeparator = File1->addSeparator();
  Exit1 = item(File1, QStringLiteral("E&xit"), &TAppForm1::Exit1Click);

  Views1 = bar->addMenu(QStringLiteral("&Views"));
  TableView1 = item(Views1, QStringLiteral("&Table View"), &TAppForm1::TableView1Click);
  FormView1 = item(Views1, QStringLiteral("&Form View"), &TAppForm1::FormView1Click);

  Utilities1 = bar->addMenu(QStringLiteral("&Utilities"));
  Calculator1 = item(Utilities1, QStringLiteral("&Calculator"), &TAppForm1::CalcSpeedButtonClick);
  Calendar1 = item(Utilities1, QStringLiteral("Ca&lendar"), &TAppForm1::CalenSpeedButtonClick);

  Documentation1 = bar->addMenu(QStringLiteral("&Documentation"));
  Read1 = item(Documentation1, QStringLiteral("&Read"), &TAppForm1::Read1Click);
  Read1->setShortcut(QKeySequence(Qt::Key_F1));
  // With WindowShortcut, F1 fires only while the switchboard is the active window.
  Read1->setShortcutContext(Qt::WindowShortcut);
}

void TAppForm1::selectFundTable() {
  // If the dialog is cancelled, the edit keeps whatever text it had.
  if (OpenDialog1.Execute()) TableNameEdit1->setText(OpenDialog1.FileName());
}

void TAppForm1::SelectBtn1Click() { selectFundTable(); }
void TAppForm1::SelectFund1Click() { selectFundTable(); }

// An empty path beeps and shows a message; nothing opens and the recent list is left unchanged.
// Otherwise the recent list is updated before open runs, so a path whose opening fails is still
// recorded. A non-empty message returned by open is thrown as std::runtime_error out of the
// connected handler. Only the buttons pass true; the Views menu items leave the recent list as it
// is.
void TAppForm1::openSelected(QString (*open)(const QString&), bool updateRecent) {
  const QString path = TableNameEdit1->text();
  if (path.isEmpty()) {
    kova::platform::MessageBeep();
    kova::platform::ShowMessage(QStringLiteral("Please select a fund table first..."));
    return;
  }
  // The File menu shows the change when the view closes again.
  if (updateRecent) MRUUpdate(path);
  const QString message = open(path);
  if (!message.isEmpty()) throw std::runtime_error(message.toStdString());
}

void TAppForm1::ViewBtn1Click() { openSelected(&OpenInTableView, true); }
void TAppForm1::TableView1Click() { openSelected(&OpenInTableView, false); }
void TAppForm1::FormViewButtonClick() { openSelected(&OpenInFormView, true); }
void TAppForm1::FormView1Click() { openSelected(&OpenInFormView, false); }

void TAppForm1::NewTableButtonClick() { CreateFundTable(QStringLiteral("             Done.")); }
void TAppForm1::CreateFundTable1Click() { CreateFundTable(QStringLiteral("Done.")); }

// The utility windows exist once start-up has made them; a switchboard made alone (in a test)
// has none to show.
void TAppForm1::About1Click() {
  if (AboutBox) AboutBox->exec();
}
// Without a calculator on the system nothing happens, and nothing is shown.
void TAppForm1::CalcSpeedButtonClick() {
  LaunchProgram(QString::fromLatin1(kCalculatorProgram), QString(), QString(), kShowNormal);
}
void TAppForm1::CalenSpeedButtonClick() {
  if (CalendarForm) CalendarForm->exec();
}
// Not modal; asked for from inside a view, the viewer takes input beside it.
void TAppForm1::DocSpeedButtonClick() {
  if (DocumentForm) DocumentForm->ShowDocumentation();
}
void TAppForm1::Read1Click() { DocSpeedButtonClick(); }

// The edit's text is returned as it stands, which may be empty or a path that does not exist.
QString TAppForm1::SelectedTablePath() const { return TableNameEdit1->text(); }
QDialog* TAppForm1::FloatErrorWindow() const { return FloatErrorForm; }
QWidget* TAppForm1::ReportStatusWindow() const { return ReportStatus; }

void TAppForm1::ExitButtonClick() { close(); }
void TAppForm1::Exit1Click() { close(); }

void TAppForm1::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  // closed is emitted only after the base handler runs and only if the event stays accepted, so a
  // refused close emits nothing.
  if (event->isAccepted()) emit closed();
}

bool TAppForm1::event(QEvent* event) {
  // FormActivate is called on every activation; its flag limits the work to the first one.
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return QMainWindow::event(event);
}

void TAppForm1::FormActivate() {
  if (AppFormActivated) return;
  AppFormActivated = true;
  // Focus is placed on Select only the first time the window is activated, so returning to the
  // window later keeps the user's focus.
  SelectBtn1->setFocus(Qt::ActiveWindowFocusReason);
}
