// The open-file dialog as a long-lived object of its window: it keeps its options, and the file
// chosen last becomes its initial name for the next use.  Confirming a file also makes that
// file's directory the process's current directory, which is where new fund tables are created.
#pragma once

#include "platform/Dialogs.h"

namespace kova::platform {

class OpenDialog {
 public:
  FileDialogOptions options;

  // Runs the dialog.  True when the user confirmed a file; FileName() then holds its full path,
  // whole.  False on cancel, leaving FileName() as it was.
  bool Execute();
  const QString& FileName() const { return fileName_; }

 private:
  QString fileName_;
};

}  // namespace kova::platform
