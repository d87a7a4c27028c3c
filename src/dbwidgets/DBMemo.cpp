/*
 * Binds a plain-text box to one field through a TextFieldBinding, which calls show() to fill the
 * box and reads its plain text back when it writes to the field.
 */
#include "dbwidgets/DBMemo.h"

#include <QKeyEvent>

#include "dataset/field.h"
#include "platform/Application.h"

namespace kova {

DBMemo::DBMemo(QWidget* parent)
    : QPlainTextEdit(parent), binding_([this] { show(); }, [this] { return toPlainText().toStdString(); }) {
  connect(this, &QPlainTextEdit::textChanged, this, [this] { binding_.userChangedText(); });
}

void DBMemo::show() {
  Field* f = field();
  setPlainText(f ? QString::fromStdString(f->asString()) : QString());
  setReadOnly(!binding_.link.canModify());
}

void DBMemo::keyPressEvent(QKeyEvent* event) {
  if (!binding_.beforeKey(event, isReadOnly(), true)) return;
  QPlainTextEdit::keyPressEvent(event);
}

void DBMemo::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  // Losing focus to another window or to a popup keeps the typed text pending; any other focus
  // loss writes it to the field.
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
  updateRecord();
}

}  // namespace kova
