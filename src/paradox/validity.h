// The validity-check file (.VAL) that accompanies a Paradox table.  The program only ever writes
// one: a file without checks for a new template table.
#pragma once

#include <string>

#include "paradox/table.h"

namespace px {

// Writes a validity-check file that holds no checks for `table`, replacing any file at `path`.
void writeEmptyValidityFile(const std::string& path, const Table& table);

}  // namespace px
