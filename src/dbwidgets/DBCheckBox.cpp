/*
 * Keeps the box's tick in step with its field through a FieldDataLink. Each data change repaints
 * it from the field. A user click puts the record into edit state and writes the field; a refused
 * write repaints the field's value and reports the error.
 */
#include "dbwidgets/DBCheckBox.h"

#include "dataset/error.h"
#include "dataset/field.h"
#include "platform/Application.h"

namespace kova {

DBCheckBox::DBCheckBox(QWidget* parent) : QCheckBox(parent) {
  link_.onDataChange = [this](DataEvent) { refresh(); };
  connect(this, &QCheckBox::clicked, this, [this](bool checked) { toggledByUser(checked); });
}

void DBCheckBox::refresh() {
  // While showing_ is set, toggledByUser returns at once without writing the field.
  showing_ = true;
  Field* f = field();
  bool checked = false;
  if (f) {
    try {
      checked = f->asBoolean();
    } catch (...) {
      // A value that is no logical shows as clear.
    }
  }
  setChecked(checked);
  showing_ = false;
}

void DBCheckBox::toggledByUser(bool checked) {
  if (showing_) return;
  Field* f = field();
  try {
    if (!f || !link_.canModify()) throw DatasetError("Cannot modify a read-only dataset");
    link_.edit();
    f->setAsBoolean(checked);
  } catch (...) {
    // The box is put back to the field's value before the error is reported.
    refresh();
    platform::ReportCurrentException();
  }
}

void DBCheckBox::focusInEvent(QFocusEvent* event) {
  QCheckBox::focusInEvent(event);
  emit entered();
}

void DBCheckBox::focusOutEvent(QFocusEvent* event) {
  QCheckBox::focusOutEvent(event);
  emit exited();
}

}  // namespace kova
