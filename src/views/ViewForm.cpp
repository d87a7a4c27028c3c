/*
 * Implements the behaviour both views share: closing through done closes Table1 and redraws the
 * shell's recent list, the commands forward to Table1 or to the installed shell, and the builders
 * add the utility menus and tool buttons, each wired through Guarded so errors reach the error
 * box. Every shell call is skipped when no shell is installed.
 */
#include "views/ViewForm.h"

#include <QKeyEvent>

#include "ledger/Errorfrm.h"
#include "platform/Application.h"
#include "platform/Modeless.h"
#include "platform/WindowPrint.h"
#include "views/Shell.h"
#include "views/ViewPictures.h"

using kova::views::Shell;
using kova::views::shell;

ViewForm::ViewForm(QWidget* parent) : QDialog(parent) {}

void ViewForm::FormClose() {
  // The table is closed even when its last commit fails; the error then reaches the error box,
  // and the recent list is redrawn all the same.
  kova::platform::RunGuarded([this] { Table1.close(); });
  if (Shell* s = shell()) s->MRUDisplay(this);
}

void ViewForm::done(int result) {
  // FormClose runs before the base done, so the table is closed before the window hides and exec
  // returns to the opening routine.
  FormClose();
  // The documentation opened from this view stays open, but no longer above the switchboard.
  kova::platform::ReleaseModelessOwnedBy(this);
  QDialog::done(result);
}

void ViewForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) return;
  QDialog::keyPressEvent(event);
}

QString ViewForm::SelectedTableFileName() {
  const Shell* s = shell();
  const QString path = s ? s->SelectedTablePath() : QString();
  // lastIndexOf gives -1 when there is no slash, so mid(0) keeps the whole path; e.g.
  // "/data/fund.db" gives "fund.db" and an empty path gives "".
  return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ViewForm::RecordNumberCaption() const {
  // The checks run in order: a sequence number wins (3 gives "Record No.  3"); then insert state;
  // then an open table without a number, which is empty; a closed table gives an empty caption.
  if (const auto seq = Table1.sequenceNumber()) return QStringLiteral("Record No.  ") + QString::number(*seq);
  if (Table1.state() == kova::DataSetState::Insert) return QStringLiteral("New record");
  if (Table1.active()) return QStringLiteral("No records");
  return {};
}

// The appended record is given a list of one default Value.
void ViewForm::AppendButtonClick() { Table1.appendRecord({kova::Value()}); }

void ViewForm::RecalculateBtnClick() {
  const Shell* s = shell();
  // Without a shell there is no error window, and nullptr is passed.
  RecalculateFundTable(Table1, s ? s->FloatErrorWindow() : nullptr);
}

void ViewForm::PrintFormButtonClick() { kova::platform::PrintWindow(*this); }

void ViewForm::CloseWindow1Click() { close(); }

void ViewForm::CalcSpeedButtonClick() {
  if (Shell* s = shell()) s->CalcSpeedButtonClick();
}
// Each menu command forwards to its button handler, so both paths make the same shell call.
void ViewForm::Calculator1Click() { CalcSpeedButtonClick(); }
void ViewForm::CalenSpeedButtonClick() {
  if (Shell* s = shell()) s->CalenSpeedButtonClick();
}
void ViewForm::Calendar1Click() { CalenSpeedButtonClick(); }
void ViewForm::DocSpeedButtonClick() {
  if (Shell* s = shell()) s->DocSpeedButtonClick();
}
void ViewForm::Read1Click() { DocSpeedButtonClick(); }
void ViewForm::About1Click() {
  if (Shell* s = shell()) s->About1Click();
}

void ViewForm::AddUtilityMenus(QMenuBar* bar) {
  Utilities1 = bar->addMenu(QStringLiteral("&Utilities"));
  Calculator1 = AddCommand(this, Utilities1, QStringLiteral("&Calculator"), &ViewForm::Calculator1Click);
  Calendar1 = AddCommand(this, Utilities1, QStringLiteral("Ca&lendar"), &ViewForm::Calendar1Click);
  Documentation1 = bar->addMenu(QStringLiteral("&Documentation"));
  Read1 = AddCommand(this, Documentation1, QStringLiteral("&Read"), &ViewForm::Read1Click);
  Read1->setShortcut(Qt::Key_F1);
  // WindowShortcut limits F1 to this view's window.
  Read1->setShortcutContext(Qt::WindowShortcut);
  addAction(Read1);  // F1 works with the menu closed
}

void ViewForm::AddUtilityButtons(QWidget* panel, int top) {
  // Each button is 25 by 25 at a given left edge (12, 48 and 84, a 36-pixel step) and takes no
  // focus, so clicking it leaves the focus in the record or grid.
  auto speed = [this, panel, top](int left, const QString& hint, const QIcon& icon, void (ViewForm::*handler)()) {
    auto* b = new QToolButton(panel);
    b->setGeometry(left, top, 25, 25);
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setIconSize(QSize(18, 18));
    b->setFocusPolicy(Qt::NoFocus);
    // The handler is called through its member pointer inside Guarded, so a failing utility
    // command is reported instead of leaving the slot.
    connect(b, &QToolButton::clicked, this, kova::platform::Guarded([this, handler] { (this->*handler)(); }));
    return b;
  };
  CalcSpeedButton = speed(12, QStringLiteral("Windows Calculator"), view_pictures::CalculatorGlyph(),
                          &ViewForm::CalcSpeedButtonClick);
  CalenSpeedButton = speed(48, QStringLiteral("Calendar"), view_pictures::CalendarGlyph(),
                           &ViewForm::CalenSpeedButtonClick);
  DocSpeedButton = speed(84, QStringLiteral("Online Documentation"), view_pictures::DocumentationGlyph(),
                         &ViewForm::DocSpeedButtonClick);
}
