/*
 * Looks up the control's field by name on the bound table each time it is asked, and sorts the
 * data source's notices into the control's two callbacks.
 */
#include "dbwidgets/FieldDataLink.h"

#include "dataset/table.h"

namespace kova {

void FieldDataLink::setFieldName(const std::string& name) {
  fieldName_ = name;
  // A new name is announced as DataSetChanged, so the control shows the new field.
  if (onDataChange) onDataChange(DataEvent::DataSetChanged);
}

Field* FieldDataLink::field() const {
  Table* t = table();
  if (!t || !t->active() || fieldName_.empty()) return nullptr;
  return t->findField(fieldName_);
}

bool FieldDataLink::editing() const {
  Table* t = table();
  return t && (t->state() == DataSetState::Edit || t->state() == DataSetState::Insert);
}

bool FieldDataLink::canModify() const {
  Table* t = table();
  return t && t->canModify() && field();
}

void FieldDataLink::edit() {
  if (Table* t = table(); t && !editing()) t->edit();
}

void FieldDataLink::dataEvent(DataEvent event, const Field* changed) {
  if (event == DataEvent::UpdateRecord) {
    if (onUpdateRecord) onUpdateRecord();
    return;
  }
  // A change to some other field is dropped; a FieldChanged notice that names no field passes
  // through.
  if (event == DataEvent::FieldChanged && changed && changed != field()) return;
  if (onDataChange) onDataChange(event);
}

}  // namespace kova
