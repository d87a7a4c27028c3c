// The recalculation pass: walks a fund table from its first record to its last and rewrites the
// eight derived fields of every record from its entry fields and four running values.
//
// Every operation is computed in extended precision (long double); each value written is rounded
// to the nearest double; the running values are held as 6-byte reals.  The pass commits its posts
// as one batch; when it stops at an error, the records already posted are committed, the failing
// record stays current in edit (or insert) mode with whatever was written to it, and nothing after
// it is touched.  Plain C++: the program's window and the command-line tool both run it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dataset/table.h"

namespace kova {

struct RecalcOutcome {
  bool ok = true;
  uint32_t record = 0;  // on failure: 1-based number of the failing record
  std::string message;  // on failure: the error's message
  // On failure: the table's files could not be read or written; no record is at fault.
  bool storage = false;
};

// Runs one pass on the open fund table and reports how it ended.  Never throws.  The records are
// walked in one go through the table store; a record that fails is redone, and fails, through
// the cursor, so that the table ends exactly as a record-by-record pass leaves it.
RecalcOutcome recalculate(Table& table);

// The same pass one record at a time through the cursor (edit, write, post): the reference that
// the walk of recalculate() matches byte for byte.
RecalcOutcome recalculateRecordByRecord(Table& table);

// The command the views offer: runs the pass and, when it fails, calls `onFailure` (the program
// sounds the beep and shows the Floating Point Error window there).  The failure goes no further.
void RecalculateFundTable(Table& table, const std::function<void(const RecalcOutcome&)>& onFailure);

}  // namespace kova
