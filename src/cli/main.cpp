// kova-ledger: the command-line companion of the program.  It recalculates, dumps, exports and
// imports fund tables, creates new ones from the templates, and writes the templates themselves.
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "cli/csv.h"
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
    "create NAME | templates DIR";

int usage() {
  std::cerr << kUsage << "\n";
  return 2;
}

// Prints an error that names `file` (unless the message already does) and returns exit code 1.
int fail(const std::string& file, const std::string& message) {
  if (message.find(file) != std::string::npos) std::cerr << "kova-ledger: " << message << "\n";
  else std::cerr << "kova-ledger: " << file << ": " << message << "\n";
  return 1;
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
    case px::Value::Kind::Number: return formatShortest(v.asNumber());
    case px::Value::Kind::Integer: return std::to_string(v.asInteger());
    case px::Value::Kind::Logical: return v.asLogical() ? "true" : "false";
    case px::Value::Kind::Date: return isoDate(v.asDate());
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
      return std::isfinite(v.asNumber()) ? formatShortest(v.asNumber()) : "null";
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
    return fail(path, e.what());
  }
  RecalcOutcome outcome = recalculate(table);
  if (!outcome.ok) {
    std::cerr << "kova-ledger: record " << outcome.record << ": " << outcome.message << "\n";
    return 1;
  }
  try {
    table.close();
  } catch (const std::exception& e) {
    return fail(path, e.what());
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
  std::ofstream file;
  if (!csvPath.empty()) {
    file.open(csvPath, std::ios::binary | std::ios::trunc);
    if (!file) return fail(csvPath, "Cannot create file " + csvPath);
  }
  std::ostream& out = csvPath.empty() ? std::cout : file;
  try {
    Table table;
    openFundTable(table, path, true);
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
  out.flush();
  if (!out) return fail(csvPath.empty() ? path : csvPath, "Cannot write file " + (csvPath.empty() ? "to the output" : csvPath));
  return 0;
}

// Reads one CSV field for `field`; throws with what is wrong.
px::Value parseField(const Field& field, const std::string& text) {
  if (text.empty()) return {};
  switch (field.kind()) {
    case FieldKind::Date: {
      auto d = parseIsoDate(text);
      if (!d) throw std::runtime_error("'" + text + "' is not a date (YYYY-MM-DD)");
      return px::Value::date(*d);
    }
    case FieldKind::String:
      if (characterCount(text) > static_cast<size_t>(field.definition().size))
        throw std::runtime_error("the text is longer than " + std::to_string(field.definition().size) + " characters");
      return px::Value::text(text);
    case FieldKind::Boolean:
      if (text == "true") return px::Value::logical(true);
      if (text == "false") return px::Value::logical(false);
      throw std::runtime_error("'" + text + "' is not true or false");
    default: {
      double v = 0;
      auto r = std::from_chars(text.data(), text.data() + text.size(), v);
      if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v))
        throw std::runtime_error("'" + text + "' is not a number");
      return px::Value::number(v);
    }
  }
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
    if (!f) throw std::runtime_error("line 1: unknown field '" + name + "'");
    for (const Field* seen : columns)
      if (seen == f) throw std::runtime_error("line 1: field '" + name + "' appears twice");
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
          throw std::runtime_error("line " + std::to_string(line) + ": field '" + f->name() + "': " + e.what());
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
    if (!table.canModify()) throw DatasetError("Cannot modify a read-only dataset");
  } catch (const std::exception& e) {
    return fail(path, e.what());
  }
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
    return fail(path, e.what());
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

int templates(const std::string& dir) {
  namespace fs = std::filesystem;
  std::string current = dir;
  try {
    fs::create_directories(dir);
    current = (fs::path(dir) / "MASTER.RO").string();
    {
      auto master = px::Table::create(current, fundTableColumns());
      current = (fs::path(dir) / "VALID.RO").string();
      px::writeEmptyValidityFile(current, *master);
    }
    current = (fs::path(dir) / "admin.ro").string();
    auto admin = px::Table::create(current, {px::FieldDef{"Document", px::FieldType::Memo, 60}});
    admin->append({px::Value::text(kUsageText)});
    admin->append({px::Value::text(kAboutText)});
  } catch (const std::exception& e) {
    return fail(current, e.what());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  const std::string& cmd = args[0];
  try {
    if (cmd == "recalc" && args.size() == 2) return recalc(args[1]);
    if (cmd == "dump" && args.size() == 2) return dump(args[1]);
    if (cmd == "export" && (args.size() == 2 || args.size() == 3)) return exportCsv(args[1], args.size() == 3 ? args[2] : "");
    if (cmd == "import" && args.size() == 3) return importCsv(args[1], args[2]);
    if (cmd == "create" && args.size() == 2) return create(args[1]);
    if (cmd == "templates" && args.size() == 2) return templates(args[1]);
  } catch (const std::exception& e) {
    std::cerr << "kova-ledger: " << e.what() << "\n";
    return 1;
  }
  return usage();
}
