// An edit box bound to one field of a data source.  It shows the field's display text, and its
// edit text while it has the focus; typing puts the record into edit state, and the typed text is
// written to the field when the box loses the focus, on Enter, or before the record is posted or
// left.  Text the field refuses brings the field's message to the error box and the box shows the
// field's value again.
#pragma once

#include <QLineEdit>

#include "dbwidgets/TextFieldBinding.h"

namespace kova {

class DBEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit DBEdit(QWidget* parent = nullptr);

  void setDataSource(DataSource* source) { binding_.link.setDataSource(source); }
  DataSource* dataSource() const { return binding_.link.dataSource(); }
  void setDataField(const QString& name) { binding_.link.setFieldName(name.toStdString()); }
  QString dataField() const { return QString::fromStdString(binding_.link.fieldName()); }
  Field* field() const { return binding_.link.field(); }

  // Writes typed text to the field.  False when the field refused it (the message is shown).
  bool updateRecord() { return binding_.updateRecord(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void show();

  TextFieldBinding binding_;
};

}  // namespace kova
