// What the storage did on its own that the user should hear of: a journal that did not fit its
// table and was set aside, a table read as rolled back because it could not be written.  Each
// notice is one sentence; without a handler it goes to standard error.
#pragma once

#include <functional>
#include <string>

namespace kova {

using StorageNoticeHandler = std::function<void(const std::string&)>;

// Installs the handler (an empty one restores standard error).
void setStorageNoticeHandler(StorageNoticeHandler handler);

}  // namespace kova
