// Where the program finds its read-only data files (the fund table templates and the
// documentation table).  They are looked for in the current directory first, as the program has
// always done; when the current directory has none, the copy installed beside the program
// (<prefix>/share/kova) is used.
#pragma once

#include <QString>

namespace kova::platform {

// The folder of the installed data files: <folder of the program>/../share/kova.
QString InstalledDataDirectory();

// `name` itself when a file of that name exists in the current directory, else the installed
// copy when that exists, else `name` unchanged (so that the caller's "not found" applies).
QString DataFile(const QString& name);

}  // namespace kova::platform
