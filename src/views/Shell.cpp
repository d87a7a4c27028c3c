/*
 * Keeps the installed shell in one file-local pointer for shell().
 */
#include "views/Shell.h"

namespace kova::views {
namespace {
Shell* installed = nullptr;
}

Shell* shell() { return installed; }
void setShell(Shell* shell) { installed = shell; }

}  // namespace kova::views
