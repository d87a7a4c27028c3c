/*
 * Keeps a modified_ flag for typed text not yet written, and a showing_ flag that marks text set
 * from the field, so the box's own change signal is not taken as typing. Notices refresh the box
 * unless typed text is pending, and the pre-post notice writes that text.
 */
#include "dbwidgets/TextFieldBinding.h"

#include <QKeyEvent>

#include "dataset/field.h"
#include "platform/Application.h"

namespace kova {

TextFieldBinding::TextFieldBinding(std::function<void()> show, std::function<std::string()> text)
    : show_(std::move(show)), text_(std::move(text)) {
  link.onDataChange = [this](DataEvent event) {
    // A state change or a change of the field itself keeps what the user is typing.
    if (modified_ && (event == DataEvent::StateChanged || event == DataEvent::FieldChanged)) return;
    modified_ = false;
    refresh();
  };
  link.onUpdateRecord = [this] { writeText(); };
}

void TextFieldBinding::refresh() {
  showing_ = true;
  show_();
  showing_ = false;
}

void TextFieldBinding::userChangedText() {
  // Changes made while show_ runs are ignored, so a refresh never puts the record into edit state.
  if (showing_) return;
  modified_ = true;
  beginEdit();
}

bool TextFieldBinding::beginEdit() {
  if (link.editing()) return true;
  try {
    link.edit();
    return true;
  } catch (...) {
    modified_ = false;
    refresh();
    platform::ReportCurrentException();
    return false;
  }
}

void TextFieldBinding::writeText() {
  if (!modified_) return;
  Field* f = link.field();
  // The flag is cleared before writing, so text the field refused is not written again on the next
  // notice.
  modified_ = false;
  if (!f) return;
  try {
    link.edit();
    f->setText(text_());
  } catch (...) {
    refresh();  // the field keeps its value; the box shows it again
    // The exception goes on to the caller; updateRecord catches it and reports it.
    throw;
  }
}

bool TextFieldBinding::updateRecord() {
  try {
    writeText();
    return true;
  } catch (...) {
    platform::ReportCurrentException();
    return false;
  }
}

bool TextFieldBinding::beforeKey(QKeyEvent* event, bool readOnly, bool lineBreaks) {
  // Escape while text is pending discards that text and does not reach the box.
  if (event->key() == Qt::Key_Escape && modified_) {
    modified_ = false;
    refresh();
    return false;
  }
  const bool changesText = !event->text().isEmpty() &&
                           (event->text().at(0).isPrint() ||
                            (lineBreaks && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)));
  const bool deletes = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete ||
                       event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut);
  // A key that changes the text of a writable box first tries to enter edit state; if that fails,
  // the key is swallowed.
  if ((changesText || deletes) && !readOnly && !link.editing()) {
    modified_ = true;  // the state change that follows keeps the text being typed
    if (!beginEdit()) return false;
  }
  return true;
}

}  // namespace kova
