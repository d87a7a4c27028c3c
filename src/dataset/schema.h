// Column definitions of a table, and making a new table from them.
#pragma once

#include <string>
#include <vector>

namespace kova {

enum class ColumnType { Alpha, Date, Short, Long, Money, Number, Logical, Memo, FormattedMemo, AutoIncrement };

struct ColumnDef {
  std::string name;
  ColumnType type = ColumnType::Alpha;
  // Alpha: the most bytes the text takes (1 to 255).  Memo: the bytes of the text kept in the
  // record itself, the rest living in the memo file (1 to 240).  Ignored for other types.
  int size = 0;
};

struct CreateTableOptions {
  // When set, a validity-check file without checks for the new table is written at this path.
  std::string validityFile;
  // Block size in KB (1 to 32); 0 chooses one that suits the record.  Larger blocks let a table
  // hold more records (a table has at most 65,535 blocks).
  int blockSizeKB = 0;
};

// Creates an empty table at `path` (replacing any file of that name) with `columns` in this order,
// and closes it again.  Throws DatasetError with the reason when the table cannot be made.
void createTable(const std::string& path, const std::vector<ColumnDef>& columns, const CreateTableOptions& options = {});

}  // namespace kova
