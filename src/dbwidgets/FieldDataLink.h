// The link of a single-field control (edit box, check box, memo) to a data source and one field
// of its table, named as the control is set up and found again whenever the table opens.
#pragma once

#include <functional>
#include <string>

#include "dataset/datasource.h"

namespace kova {

class FieldDataLink : public DataLink {
 public:
  // Heard for every notice that may change what the control shows: a move, a change of the record
  // or of the control's own field, a change of state, open and close.
  std::function<void(DataEvent)> onDataChange;
  // Heard before a post or a move ends the edit: the control writes the text it holds.
  std::function<void()> onUpdateRecord;

  void setFieldName(const std::string& name);
  const std::string& fieldName() const { return fieldName_; }
  // The field on the open table, or nullptr (table closed, no such field).
  Field* field() const;
  // True while the table is in edit or insert state.
  bool editing() const;
  bool canModify() const;
  // Puts the table into edit state (nothing while it already is); throws what the store throws.
  void edit();

 protected:
  void dataEvent(DataEvent event, const Field* field) override;

 private:
  std::string fieldName_;
};

}  // namespace kova
