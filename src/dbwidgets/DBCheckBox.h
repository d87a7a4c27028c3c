// A check box bound to a logical field of a data source: ticked for true, clear for false or
// empty.  Changing it puts the record into edit state and writes the field at once.  It says when
// it gains and loses the focus, so that a window can colour it.
#pragma once

#include <QCheckBox>

#include "dbwidgets/FieldDataLink.h"

namespace kova {

class DBCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  explicit DBCheckBox(QWidget* parent = nullptr);

  void setDataSource(DataSource* source) { link_.setDataSource(source); }
  DataSource* dataSource() const { return link_.dataSource(); }
  void setDataField(const QString& name) { link_.setFieldName(name.toStdString()); }
  QString dataField() const { return QString::fromStdString(link_.fieldName()); }
  Field* field() const { return link_.field(); }

 signals:
  void entered();
  void exited();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void refresh();
  void toggledByUser(bool checked);

  FieldDataLink link_;
  bool showing_ = false;
};

}  // namespace kova
