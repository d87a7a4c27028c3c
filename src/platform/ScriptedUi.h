// A Ui for tests: it answers input boxes and file dialogs from queues the test fills, and records
// every box shown, every beep and every question asked, in order.  Nothing is shown on screen.
// Installing it (the constructor does) routes every dialog of the program to it until it is
// destroyed, which puts back the Ui installed before.
#pragma once

#include "platform/Dialogs.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace kova::platform {

class ScriptedUi : public Ui {
 public:
  enum class Kind { Message, Error, Input, Confirm, Beep, FileDialog, PrintDialog };
  struct Event {
    Kind kind;
    QString caption;  // box or dialog caption; empty for a beep
    QString text;     // the text shown, the input box's prompt, empty for a beep
  };

  ScriptedUi();
  ~ScriptedUi() override;
  ScriptedUi(const ScriptedUi&) = delete;
  ScriptedUi& operator=(const ScriptedUi&) = delete;

  // The next input box is answered with `text` as if the user typed it and pressed OK.
  void answerInput(const QString& text);
  // The next input box is cancelled.
  void cancelInput();
  // The next confirmation is answered OK (true) or Cancel (false).
  void answerConfirm(bool ok);
  // The next file dialog returns `path`.
  void answerFile(const QString& path);
  // The next file dialog is cancelled.
  void cancelFile();
  // The next print dialog is confirmed with OK after `choose` (when given) has set up the printer
  // as a user would in the dialog; a test makes it print to a file, never to a real printer.
  void answerPrint(std::function<void(QPrinter&)> choose = {});
  // The next print dialog is cancelled.
  void cancelPrint();

  const std::vector<Event>& events() const { return events_; }
  // The texts of the message boxes and error boxes shown, in order.
  QStringList shownTexts() const;
  // A compact trace of everything that happened, such as "beep", "message:Done.",
  // "error:Cannot open file X.", "input:<prompt>", "confirm:<question>", "file:<title>", "print".
  QStringList trace() const;
  // The options the last file dialog was run with.
  const FileDialogOptions& lastFileDialog() const { return lastFileOptions_; }
  // The default text and length limit the last input box was given.
  const QString& lastInputDefault() const { return lastInputDefault_; }
  int lastInputMaxLength() const { return lastInputMaxLength_; }
  // Questions that found no scripted answer (each was cancelled); a test expects none.
  int unanswered() const { return unanswered_; }
  void clear();

  void messageBox(const QString& caption, const QString& text) override;
  void errorBox(const QString& caption, const QString& text) override;
  std::optional<QString> inputBox(const QString& caption, const QString& prompt,
                                  const QString& defaultText, int maxLength) override;
  bool confirmBox(const QString& caption, const QString& text) override;
  void beep() override;
  std::optional<QString> openFileDialog(const FileDialogOptions& options) override;
  bool printDialog(QPrinter& printer, QWidget* parent) override;

 private:
  std::vector<Event> events_;
  struct Answer {
    bool confirmed;
    QString text;
  };
  std::deque<Answer> inputAnswers_;
  std::deque<Answer> fileAnswers_;
  std::deque<bool> confirmAnswers_;
  struct PrintAnswer {
    bool confirmed;
    std::function<void(QPrinter&)> choose;
  };
  std::deque<PrintAnswer> printAnswers_;
  FileDialogOptions lastFileOptions_;
  QString lastInputDefault_;
  int lastInputMaxLength_ = 0;
  int unanswered_ = 0;
  Ui* previous_ = nullptr;
};

}  // namespace kova::platform
