/*
 * Stands in for the program's dialogs in tests. The constructor installs this object through
 * setUi, and the destructor reinstalls whatever setUi returned, so nested instances restore
 * correctly only when destroyed in reverse order of creation. Each answer method appends to a
 * first-in, first-out queue of its kind. Each dialog method first records an Event, then takes the
 * front answer of its queue; an empty queue counts as unanswered and acts as a cancel. shownTexts
 * and trace only read the recorded events.
 */
#include "platform/ScriptedUi.h"

namespace kova::platform {

// setUi returns the Ui it replaces; keeping it lets the destructor put that Ui back.
ScriptedUi::ScriptedUi() : previous_(setUi(this)) {}

ScriptedUi::~ScriptedUi() { setUi(previous_); }

// Answers are queued, so several can be scripted before the code under test asks; the first one
// queued answers the first box shown.
void ScriptedUi::answerInput(const QString& text) { inputAnswers_.push_back({true, text}); }
void ScriptedUi::cancelInput() { inputAnswers_.push_back({false, {}}); }
void ScriptedUi::answerConfirm(bool ok) { confirmAnswers_.push_back(ok); }
void ScriptedUi::answerFile(const QString& path) { fileAnswers_.push_back({true, path}); }
void ScriptedUi::cancelFile() { fileAnswers_.push_back({false, {}}); }
void ScriptedUi::answerPrint(std::function<void(QPrinter&)> choose) {
  printAnswers_.push_back({true, std::move(choose)});
}
void ScriptedUi::cancelPrint() { printAnswers_.push_back({false, {}}); }

QStringList ScriptedUi::shownTexts() const {
  QStringList texts;
  for (const Event& e : events_)
    if (e.kind == Kind::Message || e.kind == Kind::Error) texts << e.text;
  return texts;
}

// Beeps and print dialogs carry no text; for a file dialog the trace shows the title, which
// openFileDialog stores as the event's caption.
QStringList ScriptedUi::trace() const {
  QStringList lines;
  for (const Event& e : events_) {
    switch (e.kind) {
      case Kind::Message: lines << QStringLiteral("message:") + e.text; break;
      case Kind::Error: lines << QStringLiteral("error:") + e.text; break;
      case Kind::Input: lines << QStringLiteral("input:") + e.text; break;
      case Kind::Confirm: lines << QStringLiteral("confirm:") + e.text; break;
      case Kind::Beep: lines << QStringLiteral("beep"); break;
      case Kind::FileDialog: lines << QStringLiteral("file:") + e.caption; break;
      case Kind::PrintDialog: lines << QStringLiteral("print"); break;
    }
  }
  return lines;
}

// Resets the events, every queue and the unanswered count, but keeps the last input and file
// dialog settings and the Ui to restore.
void ScriptedUi::clear() {
  events_.clear();
  inputAnswers_.clear();
  fileAnswers_.clear();
  confirmAnswers_.clear();
  printAnswers_.clear();
  unanswered_ = 0;
}

void ScriptedUi::messageBox(const QString& caption, const QString& text) {
  events_.push_back({Kind::Message, caption, text});
}

void ScriptedUi::errorBox(const QString& caption, const QString& text) {
  events_.push_back({Kind::Error, caption, text});
}

std::optional<QString> ScriptedUi::inputBox(const QString& caption, const QString& prompt,
                                            const QString& defaultText, int maxLength) {
  events_.push_back({Kind::Input, caption, prompt});
  lastInputDefault_ = defaultText;
  lastInputMaxLength_ = maxLength;
  // With no scripted answer the box counts as unanswered and is treated as cancelled, so a test
  // can check unanswered() afterwards.
  if (inputAnswers_.empty()) {
    ++unanswered_;
    return std::nullopt;
  }
  const Answer answer = inputAnswers_.front();
  inputAnswers_.pop_front();
  if (!answer.confirmed) return std::nullopt;
  // The real box's edit field takes no more than maxLength characters.
  return answer.text.left(maxLength);
}

bool ScriptedUi::confirmBox(const QString& caption, const QString& text) {
  events_.push_back({Kind::Confirm, caption, text});
  if (confirmAnswers_.empty()) {
    ++unanswered_;
    return false;
  }
  const bool ok = confirmAnswers_.front();
  confirmAnswers_.pop_front();
  return ok;
}

void ScriptedUi::beep() { events_.push_back({Kind::Beep, {}, {}}); }

std::optional<QString> ScriptedUi::openFileDialog(const FileDialogOptions& options) {
  events_.push_back({Kind::FileDialog, options.title, options.initialFileName});
  lastFileOptions_ = options;
  if (fileAnswers_.empty()) {
    ++unanswered_;
    return std::nullopt;
  }
  const Answer answer = fileAnswers_.front();
  fileAnswers_.pop_front();
  if (!answer.confirmed) return std::nullopt;
  return answer.text;
}

bool ScriptedUi::printDialog(QPrinter& printer, QWidget*) {
  events_.push_back({Kind::PrintDialog, {}, {}});
  if (printAnswers_.empty()) {
    ++unanswered_;
    return false;
  }
  PrintAnswer answer = std::move(printAnswers_.front());
  printAnswers_.pop_front();
  // choose runs only for a confirmed answer that holds a function; a cancelled answer leaves the
  // printer untouched.
  if (answer.confirmed && answer.choose) answer.choose(printer);
  return answer.confirmed;
}

}  // namespace kova::platform
