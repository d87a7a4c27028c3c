#include "platform/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kova::platform {

namespace {

Ui* installedUi = nullptr;

QString& applicationTitle() {
  static QString title;
  return title;
}

// Centres a dialog on the screen when it is shown, once its final size is known (a message box
// settles its size only then).
class CentreOnScreen : public QObject {
 public:
  explicit CentreOnScreen(QWidget* dialog) : QObject(dialog) { dialog->installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* dialog = static_cast<QWidget*>(watched);
      QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
      if (screen) {
        QRect frame = dialog->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        dialog->move(frame.topLeft());
      }
    }
    return false;
  }
};

void centreOnScreen(QWidget* dialog) { new CentreOnScreen(dialog); }

}  // namespace

Ui& ui() {
  static QtUi real;
  return installedUi ? *installedUi : real;
}

Ui* setUi(Ui* ui) {
  Ui* previous = installedUi;
  installedUi = ui;
  return previous;
}

QString ApplicationTitle() { return applicationTitle(); }

void SetApplicationTitle(const QString& title) {
  applicationTitle() = title;
  if (QCoreApplication::instance()) QCoreApplication::setApplicationName(title);
}

void ShowMessage(const QString& text) { ui().messageBox(kMessageBoxCaption, text); }

void ShowErrorBox(const QString& message) {
  ui().errorBox(ApplicationTitle().left(kMaxTitleLength), message + QLatin1Char('.'));
}

QString InputBox(const QString& caption, const QString& prompt, const QString& defaultText) {
  std::optional<QString> answer = ui().inputBox(caption, prompt, defaultText, kInputBoxMaxLength);
  return answer ? answer->left(kInputBoxMaxLength) : defaultText;
}

void MessageBeep() { ui().beep(); }

bool ShowPrintDialog(QPrinter& printer, QWidget* parent) { return ui().printDialog(printer, parent); }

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
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::NoButton,
                  QApplication::activeWindow());
  box.addButton(QStringLiteral("&OK"), QMessageBox::AcceptRole);
  centreOnScreen(&box);
  box.exec();
}

void QtUi::errorBox(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

std::optional<QString> QtUi::inputBox(const QString& caption, const QString& prompt,
                                      const QString& defaultText, int maxLength) {
  QDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(caption);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(prompt, &dialog));
  auto* edit = new QLineEdit(&dialog);
  edit->setMaxLength(maxLength);
  edit->setText(defaultText);
  edit->selectAll();
  edit->setMinimumWidth(280);
  layout->addWidget(edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  centreOnScreen(&dialog);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return edit->text();
}

void QtUi::beep() { QApplication::beep(); }

std::optional<QString> QtUi::openFileDialog(const FileDialogOptions& options) {
  QFileDialog dialog(QApplication::activeWindow(), options.title, options.initialDirectory);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(options.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilters(FilterToNameFilters(options.filter));
  // A wildcard as the initial name only selects the filter; a plain name is preselected.
  if (!options.initialFileName.isEmpty() && !options.initialFileName.contains(QLatin1Char('*')) &&
      !options.initialFileName.contains(QLatin1Char('?')))
    dialog.selectFile(options.initialFileName);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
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
  if (choice.outputFormat() == QPrinter::NativeFormat) printer.setPrinterName(choice.printerName());
  printer.setPageLayout(choice.pageLayout());
  printer.setColorMode(choice.colorMode());
  printer.setDuplex(choice.duplex());
  printer.setCopyCount(choice.copyCount());
  return true;
}

}  // namespace kova::platform
