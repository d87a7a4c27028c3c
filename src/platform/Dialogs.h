// The modal interactions of the program: message box, error box, input box, confirmation, beep
// and the file dialog.  Every window reaches them through the free functions below, which forward to one
// installed Ui.  The program runs on QtUi; a test installs a ScriptedUi that answers the dialogs
// and records every text shown, so that no real modal window ever opens under test.
#pragma once

#include <QString>
#include <optional>

class QPrinter;
class QWidget;

namespace kova::platform {

// What the file dialog is asked to do.  `filter` uses the "Description|pattern" form, one pair
// per entry, pairs separated by '|'.
struct FileDialogOptions {
  QString title;
  QString filter;
  QString initialFileName;
  QString initialDirectory;
  bool hideReadOnly = false;
  bool pathMustExist = false;
  bool fileMustExist = false;
};

class Ui {
 public:
  virtual ~Ui() = default;
  // A modal box with `text`, no icon, one "&OK" button, captioned `caption`, centred on the screen.
  virtual void messageBox(const QString& caption, const QString& text) = 0;
  // A modal box with a stop icon and an OK button.
  virtual void errorBox(const QString& caption, const QString& text) = 0;
  // Returns the text typed when the user confirms, nothing when the user cancels.
  virtual std::optional<QString> inputBox(const QString& caption, const QString& prompt,
                                          const QString& defaultText, int maxLength) = 0;
  // A modal question with a question icon and the buttons OK and Cancel; true for OK.
  virtual bool confirmBox(const QString& caption, const QString& text) = 0;
  virtual void beep() = 0;
  // Returns the full path of the file chosen, nothing when the user cancels.
  virtual std::optional<QString> openFileDialog(const FileDialogOptions& options) = 0;
  // The standard print dialog on `printer`, without page range, selection or print-to-file
  // choices.  True when the user pressed OK; `printer` then holds the printer and settings
  // chosen.  On Cancel `printer` is left as it was.
  virtual bool printDialog(QPrinter& printer, QWidget* parent) = 0;
};

// The Ui that every call below goes to.  Installing nullptr puts back the real one; the Ui
// installed before is returned.
Ui& ui();
Ui* setUi(Ui* ui);

// The caption of the message box: the program file's name.
inline constexpr const char* kMessageBoxCaption = "KOVA.EXE";
// The longest caption an error box takes from the application title.
inline constexpr int kMaxTitleLength = 63;
// The longest text the input box lets the user type.
inline constexpr int kInputBoxMaxLength = 255;

// The message box, captioned "KOVA.EXE".
void ShowMessage(const QString& text);
// The application's error box: captioned with the application title, text `message` + ".".
void ShowErrorBox(const QString& message);
// The input box: the text typed on OK, `defaultText` on Cancel.
QString InputBox(const QString& caption, const QString& prompt, const QString& defaultText);
// Asks `text` with OK and Cancel in a box captioned "Confirm"; true when the user chose OK.
bool ConfirmOkCancel(const QString& text);
// The system's default beep.
void MessageBeep();
// The print dialog over `parent`: true on OK, with the choice made in `printer`.
bool ShowPrintDialog(QPrinter& printer, QWidget* parent);

// The application title, "KOVA" once start-up has set it.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// The Ui of the running program: real Qt dialogs.
class QtUi : public Ui {
 public:
  void messageBox(const QString& caption, const QString& text) override;
  void errorBox(const QString& caption, const QString& text) override;
  std::optional<QString> inputBox(const QString& caption, const QString& prompt,
                                  const QString& defaultText, int maxLength) override;
  bool confirmBox(const QString& caption, const QString& text) override;
  void beep() override;
  std::optional<QString> openFileDialog(const FileDialogOptions& options) override;
  bool printDialog(QPrinter& printer, QWidget* parent) override;
};

// Converts a "Description|pattern|..." filter to the file dialog's "Description (pattern)" list.
QStringList FilterToNameFilters(const QString& filter);

}  // namespace kova::platform
