// The values the table store reads and writes.  A Value is empty (null) or holds one datum (text,
// number, integer, logical, date, ...); a Record holds one Value per column of a table.
#pragma once

#include <vector>

#include "paradox/value.h"

namespace kova {

// The store shares the engine's plain value type: it holds no engine state, and sharing it lets a
// value read from a file reach a field without a copy.
using Value = px::Value;
using Date = px::Date;
using Record = std::vector<Value>;

}  // namespace kova
