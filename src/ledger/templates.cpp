/*
 * Writes the program's template files into a folder: the empty fund table with its validity-check
 * file, and the documentation table filled with the given text. Each write goes through writing(),
 * which rethrows any std::exception as a DatasetError naming a file, so callers see one error type
 * that says where it failed.
 */
#include "ledger/templates.h"

#include <filesystem>
#include <functional>

#include "dataset/error.h"
#include "dataset/schema.h"
#include "dataset/table.h"
#include "ledger/fundrecord.h"

namespace kova {
namespace {

namespace fs = std::filesystem;

std::string inDir(const std::string& dir, const char* name) { return (fs::path(dir) / name).string(); }

// Runs `write`; a failure comes out as a DatasetError that names the file: `file` unless the
// message already names it or `other`.
void writing(const std::string& file, const std::function<void()>& write, const std::string& other = {}) {
  try {
    write();
  } catch (const std::exception& e) {
    const std::string message = e.what();
    // Keeps the message unchanged when it already names `file` or `other`, so a path is not
    // prefixed twice.
    const bool named = message.find(file) != std::string::npos || (!other.empty() && message.find(other) != std::string::npos);
    throw DatasetError(named ? message : file + ": " + message);
  }
}

}  // namespace

void writeFundTemplates(const std::string& dir) {
  const std::string master = inDir(dir, kMasterTemplate);
  const std::string valid = inDir(dir, kValidTemplate);
  // VALID.RO is given as `other` because this one createTable call also concerns it, so an error
  // naming VALID.RO keeps its own name.
  writing(master, [&] { createTable(master, fundColumns(), {valid}); }, valid);
}

void writeDocumentationTable(const std::string& dir, const std::vector<std::string>& parts) {
  const std::string path = inDir(dir, kDocumentationTable);
  writing(path, [&] {
    createTable(path, {{"Document", ColumnType::Memo, 50}});
    Table table;
    table.setTableName(path);
    table.open();
    // All records are appended inside one batch and committed together before the table is closed.
    table.beginBatch();
    for (const std::string& part : parts) table.appendRecord({Value::text(part)});
    table.commitBatch();
    table.close();
  });
}

void writeTemplates(const std::string& dir, const std::vector<std::string>& documentationParts) {
  // The folder is made first because writeFundTemplates requires it to exist.
  writing(dir, [&] { fs::create_directories(dir); });
  writeFundTemplates(dir);
  writeDocumentationTable(dir, documentationParts);
}

}  // namespace kova
