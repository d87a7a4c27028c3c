#include "dbwidgets/DBEdit.h"

#include <QKeyEvent>

#include "dataset/field.h"
#include "dataset/table.h"
#include "platform/Application.h"

namespace kova {

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent) {
  link_.onDataChange = [this](DataEvent event) {
    // A state change or a change of the field itself keeps what the user is typing.
    if (modified_ && (event == DataEvent::StateChanged || event == DataEvent::FieldChanged)) return;
    modified_ = false;
    refresh();
  };
  link_.onUpdateRecord = [this] { writeText(); };
  connect(this, &QLineEdit::textEdited, this, [this] {
    if (showing_) return;
    modified_ = true;
    beginEdit();
  });
  connect(this, &QLineEdit::returnPressed, this, [this] { updateRecord(); });
}

void DBEdit::refresh() {
  Field* f = field();
  const bool focused = hasFocus();
  showing_ = true;
  if (f) {
    setMaxLength(f->kind() == FieldKind::String && f->definition().size > 0 ? f->definition().size : 32767);
    setText(QString::fromStdString(focused ? f->editText() : f->displayText()));
  } else {
    setText(QString());
  }
  setReadOnly(!link_.canModify());
  showing_ = false;
}

bool DBEdit::beginEdit() {
  if (link_.editing()) return true;
  try {
    link_.edit();
    return true;
  } catch (...) {
    modified_ = false;
    refresh();
    platform::ReportCurrentException();
    return false;
  }
}

void DBEdit::writeText() {
  if (!modified_) return;
  Field* f = field();
  modified_ = false;
  if (!f) return;
  try {
    link_.edit();
    f->setText(text().toStdString());
  } catch (...) {
    refresh();  // the field keeps its value; the box shows it again
    throw;
  }
}

bool DBEdit::updateRecord() {
  try {
    writeText();
    return true;
  } catch (...) {
    platform::ReportCurrentException();
    return false;
  }
}

void DBEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && modified_) {
    modified_ = false;
    refresh();
    selectAll();
    return;
  }
  // A key that changes the text first puts the record into edit state.
  const bool changesText = !event->text().isEmpty() && event->text().at(0).isPrint();
  const bool deletes = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete ||
                       event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut);
  if ((changesText || deletes) && !isReadOnly() && !link_.editing()) {
    modified_ = true;  // the state change that follows keeps the text being typed
    if (!beginEdit()) return;
  }
  QLineEdit::keyPressEvent(event);
}

void DBEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (!modified_) refresh();
}

void DBEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
  if (updateRecord() && !modified_) refresh();
}

}  // namespace kova
