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

#include <unistd.h>

#include "cli/csv.h"
#include "cli/output.h"
#include "cli/spelling.h"
#include "dataset/notices.h"
#include "dataset/error.h"
#include "dataset/format.h"
#include "dataset/table.h"
#include "ledger/fundcreate.h"
#include "ledger/fundrecord.h"
#include "ledger/recalc.h"
#include "ledger/templates.h"

namespace {

#include "admin_texts.inc"

using namespace kova;

const char* kUsage =
    "usage: kova-ledger recalc TABLE | dump TABLE [--from N] [--count M] | export TABLE [FILE.csv] | import TABLE FILE.csv | "
    "create NAME | templates [--force] DIR | report TABLE --text|--pdf FILE";

const char* kHelp =
    "\n"
    "  recalc TABLE            recalculate the derived fields of a fund table\n"
    "  dump TABLE [--from N] [--count M]\n"
    "                          print the records as JSON: from record N (default 1), at most M\n"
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
  std::string why = table.readOnlyReason();
  if (why.empty()) why = "it is read-only";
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
std::optional<std::string> plainText(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: return std::nullopt;
    case Value::Kind::Text: return v.asText();
    case Value::Kind::Number: return spelling::number(v.asNumber());
    case Value::Kind::Integer: return std::to_string(v.asInteger());
    case Value::Kind::Logical: return v.asLogical() ? "true" : "false";
    case Value::Kind::Date: return spelling::date(v.asDate());
    default: return v.debugString();
  }
}

// Appends the JSON string of `s`: runs of plain characters go over whole, the rest escaped.
void appendJsonString(std::string& out, const std::string& s) {
  out.push_back('"');
  size_t run = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s, run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
      }
    }
  }
  out.append(s, run, std::string::npos);
  out.push_back('"');
}

void appendJsonValue(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: out += "null"; return;
    case Value::Kind::Text: appendJsonString(out, v.asText()); return;
    case Value::Kind::Number:
      // JSON has no spelling for infinities and NaN: they go as strings.
      if (std::isfinite(v.asNumber())) spelling::appendNumber(out, v.asNumber());
      else appendJsonString(out, spelling::number(v.asNumber()));
      return;
    case Value::Kind::Integer:
    case Value::Kind::Logical: out += *plainText(v); return;
    default: appendJsonString(out, *plainText(v));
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

// Prints records `from` (1-based) on, at most `count` of them, as a JSON array.  Only the records
// shown are read.
int dump(const std::string& path, uint32_t from, uint32_t count) {
  try {
    Table table;
    openFundTable(table, path, true);
    const auto& fields = table.fields();
    std::vector<std::string> keys;  // "name": for each field, made once
    for (const auto& f : fields) {
      keys.emplace_back();
      appendJsonString(keys.back(), f->name());
      keys.back() += ":";
    }
    std::string out = "[";
    bool any = false;
    const uint32_t total = table.recordCount();
    if (from >= 1 && from <= total) {
      table.moveTo(from);
      for (uint32_t shown = 0; shown < count && !table.eof(); ++shown) {
        out += any ? ",\n{" : "\n{";
        any = true;
        for (size_t i = 0; i < fields.size(); ++i) {
          if (i) out.push_back(',');
          out += keys[i];
          appendJsonValue(out, fields[i]->value());
        }
        out.push_back('}');
        if (out.size() >= (1u << 16)) {
          std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
          out.clear();
        }
        if (table.recNo() == total) break;
        table.next();
      }
    }
    out += any ? "\n]\n" : "]\n";
    std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
    return std::cout.flush() ? 0 : fail(path, "Cannot write the output");
  } catch (const std::exception& e) {
    return fail(path, e.what());
  }
}

// The value of a "--from"/"--count" option: a whole number of at least 1.
std::optional<uint32_t> positiveNumber(const std::string& text) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const unsigned long long v = std::stoull(text);
  if (v < 1 || v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<uint32_t>(v);
}

int dumpCommand(const std::vector<std::string>& args) {
  uint32_t from = 1, count = 0xFFFFFFFFu;
  for (size_t i = 2; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return usage();
    auto v = positiveNumber(args[i + 1]);
    if (!v || (args[i] != "--from" && args[i] != "--count")) return usage();
    (args[i] == "--from" ? from : count) = *v;
  }
  return dump(args[1], from, count);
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
    // Rows are built in one buffer and written in large runs.
    std::string buffer;
    const auto& fields = table.fields();
    for (table.first(); !table.eof(); table.next()) {
      for (size_t i = 0; i < fields.size(); ++i) {
        if (i) buffer.push_back(',');
        const Value& v = fields[i]->value();
        if (v.kind() == Value::Kind::Text)
          csv::appendField(buffer, v.asText());  // no copy of the text
        else if (v.kind() == Value::Kind::Number)
          spelling::appendNumber(buffer, v.asNumber());  // a number never needs quotes
        else if (v.kind() == Value::Kind::Logical)
          buffer += v.asLogical() ? "true" : "false";
        else if (auto text = plainText(v))
          csv::appendField(buffer, *text);
      }
      buffer += "\r\n";
      if (buffer.size() >= (1u << 16)) {
        out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        buffer.clear();
      }
      if (table.recNo() == table.recordCount()) break;
    }
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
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
Value parseField(const Field& field, const std::string& text) {
  if (text.empty()) return {};
  switch (field.kind()) {
    case FieldKind::Date: {
      auto d = spelling::readDate(text);
      if (!d) throw std::runtime_error(spelling::quoted(text) + " is not a date (YYYY-MM-DD)");
      return Value::date(*d);
    }
    case FieldKind::String:
      if (characterCount(text) > static_cast<size_t>(field.definition().size))
        throw std::runtime_error("the text is longer than " + std::to_string(field.definition().size) + " characters");
      return Value::text(text);
    case FieldKind::Boolean:
      if (text == "true") return Value::logical(true);
      if (text == "false") return Value::logical(false);
      throw std::runtime_error(spelling::quoted(text) + " is not true or false");
    default: {
      auto v = spelling::readNumber(text);
      if (!v) throw std::runtime_error(spelling::quoted(text) + " is not a number");
      return Value::number(*v);
    }
  }
}

// Reads the CSV file and hands each row, as values in the table's field order, to `use`, which
// may refuse a value with FieldValueError.  Throws with the line and field of the first row the
// table cannot take.
void readCsvRows(std::istream& in, Table& table, const std::function<void(const std::vector<Value>&)>& use) {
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
  std::vector<Value> values(fields.size());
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
    }
    try {
      use(values);
    } catch (const FieldValueError& e) {
      throw std::runtime_error("line " + std::to_string(line) + ": field '" + e.field() + "': " + e.reason());
    }
  }
}

// One pass over the file, appending in one batch: every value is checked as its row is appended,
// and the first row the table cannot take undoes the whole batch, so that a bad row leaves the
// table as it was.  The batch writes out as it grows, so a large file is never held in memory.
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
    table.beginBatch();
  } catch (const std::exception& e) {
    return failWriting(path, e);
  }
  try {
    readCsvRows(in, table, [&](const std::vector<Value>& values) { table.appendRecord(values); });
    if (in.bad()) throw std::runtime_error("Cannot read file " + csvPath);
  } catch (const std::exception& e) {
    try {
      table.rollbackBatch();
    } catch (const std::exception& undo) {
      return failWriting(path, undo);
    }
    return isStorageError(e) ? failWriting(path, e) : fail(csvPath, e.what());
  }
  try {
    table.commitBatch();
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
  try {
    writeTemplates(dir, {kUsageText, kAboutText});
  } catch (const std::exception& e) {
    return fail(dir, e.what());
  }
  return 0;
}

// Hands the report command to kova-ledger-report, the program beside this one that holds the
// printing; this one starts faster without it.
int runReport(char** argv) {
  std::string self(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  if (n > 0 && static_cast<size_t>(n) < self.size()) {
    self.resize(static_cast<size_t>(n));
    const std::string program = self.substr(0, self.rfind('/') + 1) + "kova-ledger-report";
    if (::access(program.c_str(), X_OK) == 0) {
      std::cout.flush();
      argv[0] = const_cast<char*>("kova-ledger-report");
      // argv[1] is "report": the report program takes the words after it.
      std::vector<char*> words{argv[0]};
      for (char** a = argv + 2; *a; ++a) words.push_back(*a);
      words.push_back(nullptr);
      ::execv(program.c_str(), words.data());
      std::cerr << "kova-ledger: cannot start " << printable(program) << ": " << std::strerror(errno) << "\n";
      return 1;
    }
  }
  std::cerr << "kova-ledger: this installation has no printing (kova-ledger-report is not beside kova-ledger)\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit a write then fails with EFBIG, which the engine reports and undoes,
  // instead of the signal ending the program part-way.
  std::signal(SIGXFSZ, SIG_IGN);
  std::ios::sync_with_stdio(false);  // the output is written in large runs, not through stdio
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
    if (cmd == "dump" && args.size() >= 2) return dumpCommand(args);
    if (cmd == "export" && (args.size() == 2 || args.size() == 3)) return exportCsv(args[1], args.size() == 3 ? args[2] : "");
    if (cmd == "import" && args.size() == 3) return importCsv(args[1], args[2]);
    if (cmd == "report") return runReport(argv);
    if (cmd == "create" && args.size() == 2) return create(args[1]);
    if (cmd == "templates" && args.size() == 2 && args[1] != "--force") return templates(args[1], false);
    if (cmd == "templates" && args.size() == 3 && args[1] == "--force") return templates(args[2], true);
  } catch (const std::exception& e) {
    std::cerr << "kova-ledger: " << printable(e.what()) << "\n";
    return 1;
  }
  return usage();
}
