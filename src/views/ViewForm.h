// What the Table View and the Form View share: their table Table1, the data source DataSource1
// that binds their controls to it, and the close handler.  Closing the window, whichever way,
// runs FormClose: the table is closed (an edit never posted is dropped) and the switchboard redraws
// its recent tables list.  The window is hidden, never destroyed, by closing.
#pragma once

#include <QDialog>

#include "dataset/table.h"

class ViewForm : public QDialog {
  Q_OBJECT
 public:
  explicit ViewForm(QWidget* parent = nullptr);

  void FormClose();

  kova::Table Table1;
  kova::DataSource DataSource1{&Table1};

 protected:
  void done(int result) override;
  // Escape does not close the view: the grid and the boxes use it to drop an edit.
  void keyPressEvent(QKeyEvent* event) override;
};
