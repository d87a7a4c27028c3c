// What the engine did on its own that the user should hear of: a journal set aside because it did
// not fit its table, a table read as rolled back because it could not be written.  Each notice is
// one sentence; without a handler it goes to standard error.
#pragma once

#include <functional>
#include <string>

namespace px {

using NoticeHandler = std::function<void(const std::string&)>;

// Installs the handler for notices (an empty one restores the default); returns the previous one.
NoticeHandler setNoticeHandler(NoticeHandler handler);
void notice(const std::string& message);

}  // namespace px
