/*
 * Keeps one handler for notices in a function-local static. Each notice goes to that handler, or
 * to standard error when the handler is empty.
 */
#include "paradox/notice.h"

#include <cstdio>

namespace px {
namespace {
NoticeHandler& handler() {
  static NoticeHandler h;
  return h;
}
}  // namespace

NoticeHandler setNoticeHandler(NoticeHandler h) {
  NoticeHandler previous = std::move(handler());
  handler() = std::move(h);
  return previous;
}

void notice(const std::string& message) {
  if (handler()) {
    handler()(message);
  } else {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
}

}  // namespace px
