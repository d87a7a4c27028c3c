#include "dbwidgets/DBMemo.h"

#include <QKeyEvent>

#include "dataset/field.h"
#include "platform/Application.h"

namespace kova {

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent) {
  link_.onDataChange = [this](DataEvent event) {
    if (modified_ && (event == DataEvent::StateChanged || event == DataEvent::FieldChanged)) return;
    modified_ = false;
    refresh();
  };
  link_.onUpdateRecord = [this] { writeText(); };
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (showing_) return;
    modified_ = true;
    beginEdit();
  });
}

void DBMemo::refresh() {
  showing_ = true;
  Field* f = field();
  setPlainText(f ? QString::fromStdString(f->asString()) : QString());
  setReadOnly(!link_.canModify());
  showing_ = false;
}

bool DBMemo::beginEdit() {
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

void DBMemo::writeText() {
  if (!modified_) return;
  Field* f = field();
  modified_ = false;
  if (!f) return;
  try {
    link_.edit();
    f->setText(toPlainText().toStdString());
  } catch (...) {
    refresh();
    throw;
  }
}

bool DBMemo::updateRecord() {
  try {
    writeText();
    return true;
  } catch (...) {
    platform::ReportCurrentException();
    return false;
  }
}

void DBMemo::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && modified_) {
    modified_ = false;
    refresh();
    return;
  }
  const bool changesText = !event->text().isEmpty() &&
                           (event->text().at(0).isPrint() || event->key() == Qt::Key_Return ||
                            event->key() == Qt::Key_Enter);
  const bool deletes = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete ||
                       event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut);
  if ((changesText || deletes) && !isReadOnly() && !link_.editing()) {
    modified_ = true;  // the state change that follows keeps the text being typed
    if (!beginEdit()) return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void DBMemo::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
  updateRecord();
}

}  // namespace kova
