/*
 * Makes a new table file from ColumnDefs. Each column's size is checked first and then turned into
 * the engine's field definition, so a bad size is refused before any file is created. The engine
 * then creates the table, and optionally an empty validity file for it. Engine failures come out
 * as DatasetError with the engine's message.
 */
#include "dataset/schema.h"

#include "dataset/error.h"
#include "dataset/path.h"
#include "paradox/table.h"
#include "paradox/validity.h"

namespace kova {
namespace {

px::FieldDef engineColumn(const ColumnDef& c) {
  using T = px::FieldType;
  switch (c.type) {
    case ColumnType::Alpha: return {c.name, T::Alpha, c.size};
    case ColumnType::Date: return {c.name, T::Date, 4};
    case ColumnType::Short: return {c.name, T::Short, 2};
    case ColumnType::Long: return {c.name, T::Long, 4};
    case ColumnType::Money: return {c.name, T::Money, 8};
    case ColumnType::Number: return {c.name, T::Number, 8};
    case ColumnType::Logical: return {c.name, T::Logical, 1};
    // The engine's memo size is the in-record text plus 10 bytes; Table::columns subtracts the 10
    // again, so a declared size of 240 is stored as 250.
    case ColumnType::Memo: return {c.name, T::Memo, c.size + 10};
    case ColumnType::FormattedMemo: return {c.name, T::FormattedMemo, c.size + 10};
    case ColumnType::AutoIncrement: return {c.name, T::AutoIncrement, 4};
  }
  // Reached only for a ColumnType value outside the enumerators listed above.
  throw DatasetError("Field '" + c.name + "' has an unknown type");
}

}  // namespace

void createTable(const std::string& path, const std::vector<ColumnDef>& columns, const CreateTableOptions& options) {
  checkPathLength(path);
  if (!options.validityFile.empty()) checkPathLength(options.validityFile);
  std::vector<px::FieldDef> defs;
  defs.reserve(columns.size());
  for (const ColumnDef& c : columns) {
    // Alpha must be 1 to 255 and both memo kinds 1 to 240; other types ignore size, so any value
    // passes for them.
    if ((c.type == ColumnType::Alpha && (c.size < 1 || c.size > 255)) ||
        ((c.type == ColumnType::Memo || c.type == ColumnType::FormattedMemo) && (c.size < 1 || c.size > 240)))
      throw DatasetError("Field '" + c.name + "' has a size of " + std::to_string(c.size) + " that its type cannot take");
    defs.push_back(engineColumn(c));
  }
  try {
    px::CreateOptions engineOptions;
    engineOptions.blockSizeKB = options.blockSizeKB;
    auto table = px::Table::create(path, defs, engineOptions);
    if (!options.validityFile.empty()) px::writeEmptyValidityFile(options.validityFile, *table);
  } catch (const px::Error& e) {
    throw DatasetError(e.what());
  }
}

}  // namespace kova
