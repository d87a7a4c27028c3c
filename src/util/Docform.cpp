#include "util/Docform.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "dbwidgets/DBMemo.h"
#include "platform/DataFiles.h"
#include "platform/Modeless.h"
#include "platform/WindowPlace.h"

namespace {

const QString kDocumentation = QStringLiteral("admin.ro");

QFont arial(int pixels, bool bold) {
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

void colour(QWidget* w, QPalette::ColorRole role, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(role, c);
  w->setPalette(p);
}

QPushButton* button(QWidget* parent, const char* name, const QIcon& icon, const QString& text,
                    const QString& hint, const QRect& place, int fontPixels) {
  auto* b = new QPushButton(icon, text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(place);
  b->setToolTip(hint);
  b->setFont(arial(fontPixels, false));
  // Reached with the mouse only: no place in the tab order.
  b->setFocusPolicy(Qt::NoFocus);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

TDocumentForm::TDocumentForm(QWidget* parent)
    // A window of its own, never run modally: caption, system menu and close box.  Shown from
    // inside a modal view it becomes that view's dialog window (see platform/Modeless.h).
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      startFolder_(QDir::currentPath()) {
  setObjectName(QStringLiteral("DocumentForm"));
  setWindowTitle(QStringLiteral("KOVA:  Documentation"));
  setModal(false);
  // 620 by 446 pixels with the frame: a 4-pixel border and a 23-pixel caption.
  setFixedSize(612, 419);
  QFont system(QStringLiteral("System"));
  system.setPixelSize(13);
  setFont(system);

  Table1.setTableName(kDocumentation.toStdString());
  Table1.setReadOnly(true);
  DataSource1.setDataSet(&Table1);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(18, 8, 99, 35);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setAutoFillBackground(true);
  colour(Panel1, QPalette::Window, QColor(128, 128, 128));
  // The panel holds the focus at first, so that no button or text shows a focus frame.
  Panel1->setFocusPolicy(Qt::StrongFocus);
  Label1 = new QLabel(QStringLiteral("KOVA"), Panel1);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setFont(arial(21, true));
  colour(Label1, QPalette::WindowText, QColor(0, 255, 255));
  Label1->setGeometry(Panel1->rect());
  Label1->setAlignment(Qt::AlignCenter);

  UsageBtn = button(this, "UsageBtn", style()->standardIcon(QStyle::SP_FileDialogContentsView),
                    QStringLiteral("Program Usage"), QStringLiteral("Documentation, Part I"),
                    QRect(234, 12, 129, 27), 11);
  AdditionalBtn = button(this, "AdditionalBtn", style()->standardIcon(QStyle::SP_FileDialogInfoView),
                         QStringLiteral("Additional Information"),
                         QStringLiteral("Documentation, Part II"), QRect(369, 12, 152, 27), 11);
  OKBtn1 = button(this, "OKBtn1", style()->standardIcon(QStyle::SP_DialogOkButton),
                  QStringLiteral("OK"), QStringLiteral("Close Window"), QRect(528, 12, 67, 27), 13);
  UsageBtn->setEnabled(false);

  DBMemo1 = new kova::DBMemo(this);
  DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
  DBMemo1->setGeometry(18, 52, 577, 353);
  DBMemo1->setReadOnly(true);
  DBMemo1->setFocusPolicy(Qt::ClickFocus);
  DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  DBMemo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  QFont memoFont(QStringLiteral("System"));
  memoFont.setPixelSize(13);
  memoFont.setBold(true);
  DBMemo1->setFont(memoFont);
  colour(DBMemo1, QPalette::Text, QColor(0, 128, 0));
  colour(DBMemo1, QPalette::Base, Qt::white);
  DBMemo1->setDataSource(&DataSource1);
  DBMemo1->setDataField(QStringLiteral("Document"));

  connect(UsageBtn, &QPushButton::clicked, this, &TDocumentForm::UsageBtnClick);
  connect(AdditionalBtn, &QPushButton::clicked, this, &TDocumentForm::AdditionalBtnClick);
  connect(OKBtn1, &QPushButton::clicked, this, &TDocumentForm::OKBtn1Click);

  Panel1->setFocus();
  kova::platform::CentreOnScreenWhenShown(this);
}

void TDocumentForm::ShowDocumentation() {
  openFailed_ = false;
  kova::platform::ShowModeless(this);
}

// The table is looked for in the current folder, as a table named without a folder is.  Picking
// a fund table in the file dialog makes that table's folder the current one, so the folder the
// program started in, and then the installed copy, are looked in too.
QString TDocumentForm::documentationPath() const {
  if (QFileInfo(kDocumentation).isFile()) return kDocumentation;
  const QString atStart = QDir(startFolder_).filePath(kDocumentation);
  if (QFileInfo(atStart).isFile()) return atStart;
  return kova::platform::DataFile(kDocumentation);
}

void TDocumentForm::FormActivate() {
  AdditionalBtn->setEnabled(true);
  UsageBtn->setEnabled(false);
  if (!Table1.active()) {
    if (openFailed_) return;
    Table1.setTableName(documentationPath().toStdString());
    try {
      Table1.open();
    } catch (...) {
      openFailed_ = true;
      throw;
    }
  }
  Table1.first();
}

void TDocumentForm::UsageBtnClick() {
  AdditionalBtn->setEnabled(true);
  UsageBtn->setEnabled(false);
  if (Table1.active()) Table1.first();
}

void TDocumentForm::AdditionalBtnClick() {
  UsageBtn->setEnabled(true);
  AdditionalBtn->setEnabled(false);
  if (Table1.active()) Table1.next();
}

void TDocumentForm::OKBtn1Click() { close(); }

bool TDocumentForm::event(QEvent* event) {
  // An error in opening the table leaves through here and reaches the error box.
  const bool handled = QDialog::event(event);
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return handled;
}
