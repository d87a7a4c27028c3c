/*
 * Runs the open-file dialog through the installed Ui, starting at the last file chosen; a
 * confirmed choice updates the stored name and the process's current directory.
 */
#include "platform/OpenDialog.h"

#include <QDir>
#include <QFileInfo>

namespace kova::platform {

bool OpenDialog::Execute() {
  // A copy, so seeding the last name and folder never changes the options the caller set.
  FileDialogOptions run = options;
  if (!fileName_.isEmpty()) {
    const QFileInfo last(fileName_);
    run.initialFileName = last.fileName();
    run.initialDirectory = last.absolutePath();
  }
  std::optional<QString> chosen = ui().openFileDialog(run);
  if (!chosen || chosen->isEmpty()) return false;
  const QFileInfo info(*chosen);
  QDir::setCurrent(info.absolutePath());
  fileName_ = QDir::toNativeSeparators(info.absoluteFilePath());
  return true;
}

}  // namespace kova::platform
