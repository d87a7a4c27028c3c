// kova-ledger: the command-line companion of the program.  It recalculates, dumps, exports and
// imports fund tables, creates new ones from the templates, and writes the templates themselves.
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "cli/csv.h"
#include "cli/output.h"
#include "cli/report.h"
#include "cli/spelling.h"
#include "dataset/notices.h"
#include "dataset/format.h"
#include "dataset/table.h"
#include "ledger/fundcreate.h"
#include "ledger/fundrecord.h"
#include "ledger/recalc.h"
#include "paradox/table.h"
#include "paradox/validity.h"

namespace {

#include "admin_texts.inc"

using namespace kova;

const char* kUsage =
    "usage: kova-ledger recalc TABLE | dump TABLE | export TABLE [FILE.csv] | import TABLE FILE.csv | "
    "create NAME | templates [--force] DIR | report TABLE --text|--pdf FILE";

const char* kHelp =
    "\n"
    "  recalc TABLE            recalculate the derived fields of a fund table\n"
    "  dump TABLE              print the records as JSON\n"
    "  export TABLE [FILE]     write the records as CSV (to standard output without FILE); an existing\n"
    "                          FILE is replaced only once the whole table was read and written\n"
    "  import TABLE FILE       append the records of a CSV file (all of them, or none)\n"
    "  create NAME             make NAME.fnd and NAME.val from MASTER.RO and VALID.RO here\n"
    "  templates [--force] DIR write MASTER.RO, VALID.RO and admin.ro into DIR; an existing one\n"
    "                          is replaced only with --force\n"
    "  report TABLE --text     the table report as the printer gets its lines; --pdf FILE: its pages\n"
    "\n"
    "Values in JSON and CSV: numbers in their shortest exact form (\"-0\" for negative zero), and\n"
    "\"Infinity\", \"-Infinity\", \"NaN\" where a table holds those (strings in JSON); dates as\n"
    "YYYY-MM-DD for the years 1 to 9999, any other day as \"day:N\", its day number (0001-01-01 is\n"
    "day 1); an empty field is null in JSON and empty in CSV.  import reads these spellings back to\n"
    "the same stored values; NaN cannot be stored, so import refuses it.\n";

int usage() {
  std::cerr << kUsage << "\n";
  return 2;
}

// A message for the terminal: a NUL would cut it short there.
std::string printable(const std::string& message) {
  std::string out;
  for (char c : message) {
    if (c == '\0') out += "\\0";
    else out.push_back(c);
  }
  return out;
}

// Prints an error that names `file` (unless the message already does) and returns exit code 1.
int fail(const std::string& file, const std::string& message) {
  if (message.find(file) != std::string::npos) std::cerr << "kova-ledger: " << printable(message) << "\n";
  else std::cerr << "kova-ledger: " << printable(file) << ": " << printable(message) << "\n";
  return 1;
}

bool mentions(const std::string& message, int error) { return message.find(std::strerror(error)) != std::string::npos; }

// A failure to read or write a table's files, with what the user can do about it.
std::string storageMessage(const std::string& message) {
  if (mentions(message, EACCES) || mentions(message, EPERM) || mentions(message, EROFS))
    return message + ". Writing needs write access to the table and its folder.";
  if (mentions(message, EFBIG) || mentions(message, ENOSPC) || mentions(message, EDQUOT))
    return message + ". The table was left as it was; make room and run the command again.";
  return message;
}

// Why a table opened for writing cannot be changed.
std::string cannotChange(const Table& table) {
  const px::Table* engine = table.engine();
  std::string why = engine ? engine->readOnlyReason() : std::string();
  if (why.empty()) why = "it is read-only";
  if (engine && engine->isKeyed()) why += ", and keyed tables are read-only in KOVA";
  return "Cannot change the table " + table.tableName() + ": " + why + ".";
}

// Fails for an error raised while writing `path`.
int failWriting(const std::string& path, const std::exception& e) {
  return fail(path, isStorageError(e) ? storageMessage(e.what()) : std::string(e.what()));
}

void openFundTable(Table& table, const std::string& path, bool readOnly) {
  table.setTableName(path);
  table.setReadOnly(readOnly);
  for (const FieldSpec& s : fundFieldSpecs()) table.addField(s);
  table.open();
}

// The value as dump and export write it; none for an empty field.
std::optional<std::string> plainText(const px::Value& v) {
  switch (v.kind()) {
    case px::Value::Kind::Null: return std::nullopt;
    case px::Value::Kind::Text: return v.asText();
    case px::Value::Kind::Number: return spelling::number(v.asNumber());
    case px::Value::Kind::Integer: return std::to_string(v.asInteger());
    case px::Value::Kind::Logical: return v.asLogical() ? "true" : "false";
    case px::Value::Kind::Date: return spelling::date(v.asDate());
    default: return v.debugString();
  }
}

std::string jsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out + "\"";
}

std::string jsonValue(const px::Value& v) {
  switch (v.kind()) {
    case px::Value::Kind::Null: return "null";
    case px::Value::Kind::Number:
      // JSON has no spelling for infinities and NaN: they go as strings.
      return std::isfinite(v.asNumber()) ? spelling::number(v.asNumber()) : jsonString(spelling::number(v.asNumber()));
    case px::Value::Kind::Integer:
    case px::Value::Kind::Logical: return *plainText(v);
    default: return jsonString(*plainText(v));
  }
}

int recalc(const std::string& path) {
  Table table;
  try {
    openFundTable(table, path, false);
  } catch (const std::exception& e) {
    return failWriting(path, e);
  }
  if (!table.canModify()) return fail(path, cannotChange(table));
  RecalcOutcome outcome = recalculate(table);
  if (!outcome.ok) {
    if (outcome.storage) return fail(path, storageMessage(outcome.message));
    std::cerr << "kova-ledger: record " << outcome.record << ": " << printable(outcome.message) << "\n";
    return 1;
  }
  try {
    table.close();
  } catch (const std::exception& e) {
    return failWriting(path, e);
  }
  return 0;
}

int dump(const std::string& path) {
  try {
    Table table;
    openFundTable(table, path, true);
    std::ostream& out = std::cout;
    out << "[";
    const auto& fields = table.fields();
    for (table.first(); !table.eof(); table.next()) {
      out << (table.recNo() == 1 ? "\n{" : ",\n{");
      for (size_t i = 0; i < fields.size(); ++i)
        out << (i ? "," : "") << jsonString(fields[i]->name()) << ":" << jsonValue(fields[i]->value());
      out << "}";
    }
    out << (table.recordCount() ? "\n]\n" : "]\n");
    return out.flush() ? 0 : fail(path, "Cannot write the output");
  } catch (const std::exception& e) {
    return fail(path, e.what());
  }
}

int exportCsv(const std::string& path, const std::string& csvPath) {
  // The table is opened before the output is touched: a table that cannot be read leaves an
  // existing output file as it was.
  Table table;
  try {
    openFundTable(table, path, true);
  } catch (const std::exception& e) {
    return fail(path, e.what());
  }
  std::unique_ptr<ledger_cli::CsvOutput> file;
  if (!csvPath.empty()) {
    try {
      file = std::make_unique<ledger_cli::CsvOutput>(csvPath, path);
    } catch (const std::exception& e) {
      return fail(csvPath, e.what());
    }
  }
  std::ostream& out = file ? file->stream() : std::cout;
  try {
    std::vector<std::string> row;
    for (const auto& f : table.fields()) row.push_back(f->name());
    csv::writeRow(out, row);
    for (table.first(); !table.eof(); table.next()) {
      row.clear();
      for (const auto& f : table.fields()) row.push_back(plainText(f->value()).value_or(""));
      csv::writeRow(out, row);
    }
  } catch (const std::exception& e) {
    return fail(path, e.what());
  }
  if (file) {
    try {
      file->finish();
    } catch (const std::exception& e) {
      return fail(csvPath, e.what());
    }
    return 0;
  }
  out.flush();
  if (!out) return fail(path, "Cannot write to the output");
  return 0;
}

// Reads one CSV field for `field`; throws with what is wrong.
px::Value parseField(const Field& field, const std::string& text) {
  if (text.empty()) return {};
  switch (field.kind()) {
    case FieldKind::Date: {
      auto d = spelling::readDate(text);
      if (!d) throw std::runtime_error(spelling::quoted(text) + " is not a date (YYYY-MM-DD)");
      return px::Value::date(*d);
    }
    case FieldKind::String:
      if (characterCount(text) > static_cast<size_t>(field.definition().size))
        throw std::runtime_error("the text is longer than " + std::to_string(field.definition().size) + " characters");
      return px::Value::text(text);
    case FieldKind::Boolean:
      if (text == "true") return px::Value::logical(true);
      if (text == "false") return px::Value::logical(false);
      throw std::runtime_error(spelling::quoted(text) + " is not true or false");
    default: {
      auto v = spelling::readNumber(text);
      if (!v) throw std::runtime_error(spelling::quoted(text) + " is not a number");
      return px::Value::number(*v);
    }
  }
}

// The engine's message without its own "Field '...': " in front, which the caller puts there.
std::string withoutFieldPrefix(const std::string& message) {
  const std::string head = "Field '";
  if (message.rfind(head, 0) != 0) return message;
  const size_t end = message.find("': ", head.size());
  return end == std::string::npos ? message : message.substr(end + 3);
}

// Reads the CSV file and hands each row, as values in the table's field order, to `use`.  Throws
// with the line and field of the first row the table cannot take.
void readCsvRows(std::istream& in, Table& table, const std::function<void(const std::vector<px::Value>&)>& use) {
  const auto& fields = table.fields();
  size_t line = 0;
  csv::Reader reader(in);
  auto header = reader.next(line);
  if (!header) throw std::runtime_error("line 1: the header row is missing");
  if ((*header)[0].rfind("\xEF\xBB\xBF", 0) == 0) (*header)[0].erase(0, 3);  // a UTF-8 byte order mark
  std::vector<const Field*> columns;
  for (const std::string& name : *header) {
    const Field* f = table.findField(name);
    if (!f) throw std::runtime_error("line 1: unknown field " + spelling::quoted(name));
    for (const Field* seen : columns)
      if (seen == f) throw std::runtime_error("line 1: field " + spelling::quoted(name) + " appears twice");
    columns.push_back(f);
  }
  std::vector<px::Value> values(fields.size());
  px::Record record(table.engine()->fields().size());
  while (auto row = reader.next(line)) {
    if (row->size() == 1 && (*row)[0].empty()) continue;  // a blank line
    if (row->size() != columns.size())
      throw std::runtime_error("line " + std::to_string(line) + ": " + std::to_string(row->size()) +
                               " fields where the header has " + std::to_string(columns.size()));
    for (size_t i = 0; i < columns.size(); ++i) {
      const size_t at = static_cast<size_t>(columns[i]->index());
      try {
        values[at] = parseField(*columns[i], (*row)[i]);
      } catch (const std::exception& e) {
        throw std::runtime_error("line " + std::to_string(line) + ": field '" + columns[i]->name() + "': " + e.what());
      }
      record[static_cast<size_t>(columns[i]->column())] = values[at];
    }
    try {
      table.engine()->validate(record);
    } catch (const std::exception& whole) {
      // Name the field the engine refuses.
      for (const Field* f : columns) {
        px::Record single(record.size());
        single[static_cast<size_t>(f->column())] = record[static_cast<size_t>(f->column())];
        try {
          table.engine()->validate(single);
        } catch (const std::exception& e) {
          throw std::runtime_error("line " + std::to_string(line) + ": field '" + f->name() + "': " +
                                   withoutFieldPrefix(e.what()));
        }
      }
      throw std::runtime_error("line " + std::to_string(line) + ": " + whole.what());
    }
    use(values);
  }
}

// Two passes over the file: the first checks every row, the second appends them all in one batch,
// so that a bad row leaves the table as it was and a large file is never held in memory.
int importCsv(const std::string& path, const std::string& csvPath) {
  std::ifstream in(csvPath, std::ios::binary);
  if (!in) return fail(csvPath, "Cannot open file " + csvPath);
  Table table;
  try {
    openFundTable(table, path, false);
  } catch (const std::exception& e) {
    return failWriting(path, e);
  }
  if (!table.canModify()) return fail(path, cannotChange(table));
  try {
    readCsvRows(in, table, [](const std::vector<px::Value>&) {});
    in.clear();
    in.seekg(0);
    if (!in) throw std::runtime_error("Cannot read file " + csvPath);
  } catch (const std::exception& e) {
    return fail(csvPath, e.what());
  }
  try {
    table.beginBatch();
    try {
      readCsvRows(in, table, [&](const std::vector<px::Value>& values) { table.appendRecord(values); });
      table.commitBatch();
    } catch (...) {
      table.rollbackBatch();
      throw;
    }
    table.close();
  } catch (const std::exception& e) {
    return failWriting(path, e);
  }
  return 0;
}

int create(const std::string& name) {
  const FundNameCheck check = checkFundName(name);
  if (check == FundNameCheck::Empty) return usage();
  if (check != FundNameCheck::Ok) {
    std::string file = check == FundNameCheck::Exists     ? name + ".fnd"
                       : check == FundNameCheck::NoMaster ? std::string("MASTER.RO")
                       : check == FundNameCheck::NoValid  ? std::string("VALID.RO")
                                                          : name;
    return fail(file, fundNameMessage(check));
  }
  try {
    copyFundTemplates(name);
  } catch (const std::exception& e) {
    return fail(name, e.what());
  }
  return 0;
}

// Writes the templates and the documentation table into `dir`.  Without `force`, a folder that
// already holds any of them is left alone: they may be a user's own edited copies.
int templates(const std::string& dir, bool force) {
  namespace fs = std::filesystem;
  const fs::path master = fs::path(dir) / "MASTER.RO", valid = fs::path(dir) / "VALID.RO",
                 admin = fs::path(dir) / "admin.ro", adminMemo = fs::path(dir) / "admin.MB";
  if (!force) {
    for (const fs::path& p : {master, valid, admin, adminMemo}) {
      std::error_code ec;
      if (fs::exists(fs::symlink_status(p, ec)))
        return fail(p.string(), "The file already exists; nothing was written. Use 'kova-ledger templates --force " +
                                    dir + "' to replace the templates.");
    }
  }
  std::string current = dir;
  try {
    fs::create_directories(dir);
    current = master.string();
    {
      auto table = px::Table::create(current, fundTableColumns());
      current = valid.string();
      px::writeEmptyValidityFile(current, *table);
    }
    current = admin.string();
    auto doc = px::Table::create(current, {px::FieldDef{"Document", px::FieldType::Memo, 60}});
    doc->append({px::Value::text(kUsageText)});
    doc->append({px::Value::text(kAboutText)});
  } catch (const std::exception& e) {
    return fail(current, e.what());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit a write then fails with EFBIG, which the engine reports and undoes,
  // instead of the signal ending the program part-way.
  std::signal(SIGXFSZ, SIG_IGN);
  kova::setStorageNoticeHandler([](const std::string& text) { std::cerr << "kova-ledger: " << printable(text) << "\n"; });
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  const std::string& cmd = args[0];
  try {
    if ((cmd == "--help" || cmd == "-h" || cmd == "help") && args.size() == 1) {
      std::cout << kUsage << "\n" << kHelp;
      return 0;
    }
    if (cmd == "recalc" && args.size() == 2) return recalc(args[1]);
    if (cmd == "dump" && args.size() == 2) return dump(args[1]);
    if (cmd == "export" && (args.size() == 2 || args.size() == 3)) return exportCsv(args[1], args.size() == 3 ? args[2] : "");
    if (cmd == "import" && args.size() == 3) return importCsv(args[1], args[2]);
    if (cmd == "report") return kova::ledger_cli::report({args.begin() + 1, args.end()});
    if (cmd == "create" && args.size() == 2) return create(args[1]);
    if (cmd == "templates" && args.size() == 2 && args[1] != "--force") return templates(args[1], false);
    if (cmd == "templates" && args.size() == 3 && args[1] == "--force") return templates(args[2], true);
  } catch (const std::exception& e) {
    std::cerr << "kova-ledger: " << printable(e.what()) << "\n";
    return 1;
  }
  return usage();
}
