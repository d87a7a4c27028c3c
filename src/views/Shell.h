// What the views take from the application shell, which sits above them: the path of the selected
// fund table (the text of the switchboard's TableNameEdit1), the redraw of the recent tables list,
// the utilities' commands, which the views run exactly as the switchboard does, the Floating
// Point Error window and the printing status window.  The switchboard installs itself when it is created.
#pragma once

#include <QString>

class QDialog;
class QObject;
class QWidget;

namespace kova::views {

class Shell {
 public:
  virtual ~Shell() = default;
  virtual QString SelectedTablePath() const = 0;
  virtual void MRUDisplay(QObject* sender) = 0;
  virtual void CalcSpeedButtonClick() = 0;
  virtual void CalenSpeedButtonClick() = 0;
  virtual void DocSpeedButtonClick() = 0;
  virtual void About1Click() = 0;
  virtual QDialog* FloatErrorWindow() const = 0;
  // Shown while the table report prints; nullptr when there is none.
  virtual QWidget* ReportStatusWindow() const = 0;
};

// The installed shell, or nullptr (the views then show no file name and redraw nothing).
Shell* shell();
void setShell(Shell* shell);

}  // namespace kova::views
