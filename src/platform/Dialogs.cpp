/*
 * Implements the dialog helpers: each free function goes through ui(), which returns the Ui
 * installed by setUi or, when there is none, a QtUi that builds real Qt dialogs. QtUi's methods
 * open modal dialogs over the active window and place them with the window-placing helpers;
 * MessageDialog serves both the message box and the error box. The application title lives in a
 * function-local static, set by SetApplicationTitle and read for the error box's caption.
 */
#include "platform/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/WindowPlace.h"

namespace kova::platform {

namespace {

// Null means the real QtUi is used; the object installed here must stay alive while it is
// installed.
Ui* installedUi = nullptr;

// A function-local static, so it exists from its first use.
QString& applicationTitle() {
  static QString title;
  return title;
}

// The message box and the error box: the text, an optional icon and one button.  The box takes its
// size before it is shown, wide enough for its whole text on one line (a text wider than half the
// screen wraps) and for its caption in the title bar beside the window manager's icon and
// buttons, and keeps that size.
class MessageDialog : public QDialog {
 public:
  // The flags give a title bar with a system menu and a close button but no minimize or maximize
  // buttons.
  MessageDialog(QWidget* parent, const QString& caption, const QString& text, const QIcon& icon,
                const QString& buttonText)
      : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    // The dialog takes the layout's size hint as its fixed size, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(18, 16, 18, 12);
    layout->setSpacing(14);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    if (!icon.isNull()) {
      auto* picture = new QLabel(this);
      picture->setObjectName(QStringLiteral("icon"));
      picture->setPixmap(icon.pixmap(32, 32));
      picture->setAlignment(Qt::AlignTop);
      row->addWidget(picture);
    }
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("text"));
    // Plain text, so the message is never read as rich-text markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A text longer than half the screen's width wraps at word boundaries instead of running off
    // the screen.
    const int widest = screenWidth() / 2;
    if (QFontMetrics(label->font()).horizontalAdvance(text) > widest) {
      label->setWordWrap(true);
      label->setFixedWidth(widest);
    }
    row->addWidget(label, 1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(this);
    buttons->setCenterButtons(true);
    QPushButton* ok = buttons->addButton(buttonText, QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // The title bar holds the program's icon, the caption and up to three buttons.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    // A 300-pixel caption gives a titleWidth of 430; on a 1920-pixel screen the cap is 1728, and
    // the strut is 430 - 18 - 18 = 394, since it applies inside the margins.
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(caption) + kTitleBarExtras;
    const QMargins margins = layout->contentsMargins();
    layout->addStrut(std::min(titleWidth, screenWidth() * 9 / 10) - margins.left() - margins.right());
  }

  static constexpr int kTitleBarExtras = 130;

 private:
  int screenWidth() const {
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    // 640 pixels when no screen is known.
    return s ? s->availableGeometry().width() : 640;
  }
};

}  // namespace

Ui& ui() {
  // Built on first use.
  static QtUi real;
  return installedUi ? *installedUi : real;
}

// Returns the previous Ui so that a caller can put it back; passing null brings back the real
// dialogs.
Ui* setUi(Ui* ui) {
  Ui* previous = installedUi;
  installedUi = ui;
  return previous;
}

QString ApplicationTitle() { return applicationTitle(); }

void SetApplicationTitle(const QString& title) {
  applicationTitle() = title;
  // The Qt application name is set only once an application object exists.
  if (QCoreApplication::instance()) QCoreApplication::setApplicationName(title);
}

void ShowMessage(const QString& text) { ui().messageBox(kMessageBoxCaption, text); }

void ShowErrorBox(const QString& message) {
  // The caption is cut to kMaxTitleLength characters and a full stop is added to the message.
  ui().errorBox(ApplicationTitle().left(kMaxTitleLength), message + QLatin1Char('.'));
}

QString InputBox(const QString& caption, const QString& prompt, const QString& defaultText) {
  std::optional<QString> answer = ui().inputBox(caption, prompt, defaultText, kInputBoxMaxLength);
  // Cancel returns defaultText, so the caller cannot tell it from accepting the default unchanged.
  // The answer is cut to the maximum length even when a Ui returns a longer one.
  return answer ? answer->left(kInputBoxMaxLength) : defaultText;
}

bool ConfirmOkCancel(const QString& text) { return ui().confirmBox(QStringLiteral("Confirm"), text); }

void MessageBeep() { ui().beep(); }

bool ShowPrintDialog(QPrinter& printer, QWidget* parent) { return ui().printDialog(printer, parent); }

// Turns "Tables|*.db;*.DB|All|*" into "Tables (*.db *.DB)" and "All (*)". A description that
// already ends in its bracketed pattern is kept as it is, and a last description without a pattern
// is dropped.
QStringList FilterToNameFilters(const QString& filter) {
  QStringList result;
  const QStringList parts = filter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts[i];
    QString pattern = parts[i + 1];
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    if (description.endsWith(QLatin1Char('(') + pattern + QLatin1Char(')')))
      result << description;
    else
      result << description + QStringLiteral(" (") + pattern + QLatin1Char(')');
  }
  return result;
}

void QtUi::messageBox(const QString& caption, const QString& text) {
  // "&OK" gives the button the Alt+O mnemonic; the error box's button has none.
  MessageDialog box(QApplication::activeWindow(), caption, text, QIcon(), QStringLiteral("&OK"));
  CentreFrameOnScreen(&box);
  box.exec();
}

void QtUi::errorBox(const QString& caption, const QString& text) {
  QWidget* parent = QApplication::activeWindow();
  MessageDialog box(parent, caption, text,
                    QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical),
                    QStringLiteral("OK"));
  // Over the window it belongs to, or in the middle of the screen when there is none.
  if (parent) {
    // The box is not shown yet, so its frame is worked out as its size hint grown by
    // ExpectedFrameMargins, then centred on the parent's frame.
    QRect frame(QPoint(), box.sizeHint().grownBy(ExpectedFrameMargins(&box)));
    frame.moveCenter(parent->frameGeometry().center());
    PlaceFrame(&box, frame.topLeft());
  } else {
    CentreFrameOnScreen(&box);
  }
  box.exec();
}

std::optional<QString> QtUi::inputBox(const QString& caption, const QString& prompt,
                                      const QString& defaultText, int maxLength) {
  // The widgets are children of the dialog and are deleted with it; the edit's text is read after
  // exec returns, while the dialog still exists.
  QDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(caption);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(prompt, &dialog));
  auto* edit = new QLineEdit(&dialog);
  // Limits what the user can type; InputBox cuts the answer as well.
  edit->setMaxLength(maxLength);
  edit->setText(defaultText);
  edit->selectAll();
  edit->setMinimumWidth(280);
  layout->addWidget(edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  CentreFrameOnScreen(&dialog);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return edit->text();
}

bool QtUi::confirmBox(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                  QApplication::activeWindow());
  box.setDefaultButton(QMessageBox::Ok);
  CentreFrameOnScreen(&box);
  // OK is the default button, so Enter confirms.
  return box.exec() == QMessageBox::Ok;
}

void QtUi::beep() { QApplication::beep(); }

std::optional<QString> QtUi::openFileDialog(const FileDialogOptions& options) {
  QFileDialog dialog(QApplication::activeWindow(), options.title, options.initialDirectory);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Without fileMustExist any name may be typed, though the dialog stays an Open dialog.
  dialog.setFileMode(options.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilters(FilterToNameFilters(options.filter));
  // A wildcard as the initial name only selects the filter; a plain name is preselected.
  if (!options.initialFileName.isEmpty() && !options.initialFileName.contains(QLatin1Char('*')) &&
      !options.initialFileName.contains(QLatin1Char('?')))
    dialog.selectFile(options.initialFileName);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  // An empty selection is treated like Cancel.
  if (files.isEmpty()) return std::nullopt;
  return files.first();
}

bool QtUi::printDialog(QPrinter& printer, QWidget* parent) {
  // The dialog works on a copy of the settings, so that Cancel leaves the printer untouched
  // (the dialog itself writes some choices into the printer before it knows the answer).
  QPrinter choice(QPrinter::HighResolution);
  choice.setPrinterName(printer.printerName());
  choice.setPageLayout(printer.pageLayout());
  choice.setColorMode(printer.colorMode());
  choice.setDuplex(printer.duplex());
  choice.setOutputFileName(printer.outputFileName());
  QPrintDialog dialog(&choice, parent ? parent : QApplication::activeWindow());
  dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
  if (dialog.exec() != QDialog::Accepted) return false;
  printer.setOutputFileName(choice.outputFileName());
  // The printer name is copied back only for native output, so printing to a file keeps the
  // printer chosen before.
  if (choice.outputFormat() == QPrinter::NativeFormat) printer.setPrinterName(choice.printerName());
  printer.setPageLayout(choice.pageLayout());
  printer.setColorMode(choice.colorMode());
  printer.setDuplex(choice.duplex());
  printer.setCopyCount(choice.copyCount());
  return true;
}

}  // namespace kova::platform
