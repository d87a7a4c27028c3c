/*
 * Accepts a path of at most PATH_MAX - 1 bytes, one less than PATH_MAX because PATH_MAX counts the
 * terminating NUL; a longer path is refused whole, and the message quotes only its first 60 bytes.
 */
#include "dataset/path.h"

#include <climits>

#include "dataset/error.h"

namespace kova {

std::size_t maxPathLength() { return PATH_MAX - 1; }

void checkPathLength(const std::string& path) {
  if (path.size() <= maxPathLength()) return;
  throw DatasetError("The path is too long (" + std::to_string(path.size()) + " bytes; the system takes at most " +
                     std::to_string(maxPathLength()) + "): " + path.substr(0, 60) + "...");
}

}  // namespace kova
