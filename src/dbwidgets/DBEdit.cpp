/*
 * Connects a QLineEdit to a TextFieldBinding. The binding calls show() to paint the field and
 * reads the typed text through the second lambda. Typing marks the binding changed, and Enter or
 * losing the focus writes the text back.
 */
#include "dbwidgets/DBEdit.h"

#include <QKeyEvent>

#include "dataset/field.h"
#include "dataset/table.h"
#include "platform/Application.h"

namespace kova {

DBEdit::DBEdit(QWidget* parent)
    : QLineEdit(parent), binding_([this] { show(); }, [this] { return text().toStdString(); }) {
  connect(this, &QLineEdit::textEdited, this, [this] { binding_.userChangedText(); });
  connect(this, &QLineEdit::returnPressed, this, [this] { updateRecord(); });
}

// The field's display text, or its edit text while the box has the focus.
void DBEdit::show() {
  Field* f = field();
  if (f) {
    // String fields with a defined size limit input to that size; other kinds, or a size of 0,
    // allow 32767 characters.
    setMaxLength(f->kind() == FieldKind::String && f->definition().size > 0 ? f->definition().size : 32767);
    setText(QString::fromStdString(hasFocus() ? f->editText() : f->displayText()));
  } else {
    setText(QString());
  }
  setReadOnly(!binding_.link.canModify());
}

void DBEdit::keyPressEvent(QKeyEvent* event) {
  const bool dropping = event->key() == Qt::Key_Escape && binding_.modified();
  if (!binding_.beforeKey(event, isReadOnly(), false)) {
    // Escape over unwritten text that the binding swallows leaves the box's text selected.
    if (dropping) selectAll();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void DBEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (!binding_.modified()) binding_.refresh();
}

void DBEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // When the focus goes to another window or a popup, the typed text stays unwritten in the box.
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
  if (updateRecord() && !binding_.modified()) binding_.refresh();
}

}  // namespace kova
