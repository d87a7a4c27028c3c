// A data source connects controls to a Table: it hears every change of the table, in the order
// the sources were attached.
#pragma once

#include <functional>

namespace kova {

class Field;
class Table;

enum class DataEvent {
  FieldChanged,    // a field of the current record was written (the field is passed)
  RecordChanged,   // the current record's content changed (posted, cancelled, refreshed)
  Scrolled,        // another record became current
  DataSetChanged,  // the records changed as a whole (open, close, insert, delete, resume): a
                   // control reads its value and the table's state afresh
  StateChanged,    // the table's state changed (inactive, browse, edit, insert)
};

class DataSource {
 public:
  using Handler = std::function<void(DataEvent, const Field*)>;

  DataSource() = default;
  explicit DataSource(Table* table) { setDataSet(table); }
  ~DataSource();
  DataSource(const DataSource&) = delete;
  DataSource& operator=(const DataSource&) = delete;

  // Attaches to `table` (detaching from any other); nullptr detaches.  On an open table whose
  // controls are not suspended the handler hears DataSetChanged at once, so that a control bound
  // late shows the current record without waiting for a move.
  void setDataSet(Table* table);
  Table* dataSet() const { return table_; }

  void setHandler(Handler handler) { handler_ = std::move(handler); }

 private:
  friend class Table;
  void notify(DataEvent event, const Field* field) {
    if (handler_) handler_(event, field);
  }
  Table* table_ = nullptr;
  Handler handler_;
};

}  // namespace kova
