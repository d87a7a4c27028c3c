#include "views/ViewForm.h"

#include <QKeyEvent>

#include "platform/Application.h"
#include "views/Shell.h"

ViewForm::ViewForm(QWidget* parent) : QDialog(parent) {}

void ViewForm::FormClose() {
  // The table is closed even when its last commit fails; the error then reaches the error box,
  // and the recent list is redrawn all the same.
  kova::platform::RunGuarded([this] { Table1.close(); });
  if (kova::views::Shell* s = kova::views::shell()) s->MRUDisplay(this);
}

void ViewForm::done(int result) {
  FormClose();
  QDialog::done(result);
}

void ViewForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) return;
  QDialog::keyPressEvent(event);
}
