/*
 * Passes the storage notice handler, as given, to the notice hook of the paradox layer.
 */
#include "dataset/notices.h"

#include "paradox/notice.h"

namespace kova {

void setStorageNoticeHandler(StorageNoticeHandler handler) { px::setNoticeHandler(std::move(handler)); }

}  // namespace kova
