// A multi-line text box bound to one field (a memo or a text field) of a data source.  Typing
// puts the record into edit state; the text is written to the field when the box loses the focus
// or before the record is posted or left.  Text the field refuses brings its message to the error
// box and the box shows the field's value again.
#pragma once

#include <QPlainTextEdit>

#include "dbwidgets/FieldDataLink.h"

namespace kova {

class DBMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit DBMemo(QWidget* parent = nullptr);

  void setDataSource(DataSource* source) { link_.setDataSource(source); }
  DataSource* dataSource() const { return link_.dataSource(); }
  void setDataField(const QString& name) { link_.setFieldName(name.toStdString()); }
  QString dataField() const { return QString::fromStdString(link_.fieldName()); }
  Field* field() const { return link_.field(); }

  // Writes typed text to the field.  False when the field refused it (the message is shown).
  bool updateRecord();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void refresh();
  bool beginEdit();
  void writeText();

  FieldDataLink link_;
  bool modified_ = false;
  bool showing_ = false;
};

}  // namespace kova
