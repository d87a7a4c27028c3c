// A data source connects controls to a Table: it hears every change of the table, in the order
// the sources were attached, and passes each on to the data links bound to it (one per control),
// in the order they were bound, and then to its own handler.
#pragma once

#include <functional>
#include <vector>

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
  UpdateRecord,    // a post, or a move that ends the edit, is about to happen: controls that hold
                   // typed text not yet written to their field write it now (may throw to refuse)
};

class DataSource;

// What a control holds to hear a data source.  It hears every notice of the source's table, and a
// DataSetChanged when the source is bound to another table, or to none.
class DataLink {
 public:
  DataLink() = default;
  virtual ~DataLink();
  DataLink(const DataLink&) = delete;
  DataLink& operator=(const DataLink&) = delete;

  // Binds to `source` (leaving any other); nullptr unbinds.  Either way the link hears one
  // DataSetChanged, so that the control shows what it is now bound to.
  void setDataSource(DataSource* source);
  DataSource* dataSource() const { return source_; }
  // The source's table, or nullptr.
  Table* table() const;

 protected:
  virtual void dataEvent(DataEvent event, const Field* field) = 0;

 private:
  friend class DataSource;
  DataSource* source_ = nullptr;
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
  friend class DataLink;
  void notify(DataEvent event, const Field* field);
  void notifyLinks(DataEvent event, const Field* field);
  Table* table_ = nullptr;
  Handler handler_;
  std::vector<DataLink*> links_;
};

}  // namespace kova
