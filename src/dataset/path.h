// Limits on the paths the store accepts.
#pragma once

#include <cstddef>
#include <string>

namespace kova {

// The longest path the system takes, in bytes (without the terminating NUL).
std::size_t maxPathLength();

// Throws DatasetError "Path too long: ..." for a path longer than maxPathLength().  Paths are kept
// whole; a shortened path would name another file.
void checkPathLength(const std::string& path);

}  // namespace kova
