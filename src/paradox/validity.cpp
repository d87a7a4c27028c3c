#include "paradox/validity.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "paradox/codepage.h"
#include "paradox/file.h"

namespace px {

// Layout of a check file without checks: a 0x35-byte head (change count, file version, number of
// checks, footer offset at 0x09, referential-integrity offset at 0x0D), then the footer: field
// count, field numbers, {type, size} pairs, the 0x4F-byte table name and the field names.
void writeEmptyValidityFile(const std::string& path, const Table& table) {
  std::vector<uint8_t> out(0x35, 0);
  out[1] = static_cast<uint8_t>(table.fileVersionByte());
  out[2] = 0;
  const uint32_t footer = static_cast<uint32_t>(out.size());
  std::memcpy(out.data() + 0x09, &footer, 4);
  const auto& fields = table.fields();
  auto push16 = [&](uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  push16(static_cast<uint32_t>(fields.size()));
  for (size_t i = 0; i < fields.size(); ++i) push16(static_cast<uint32_t>(i + 1));
  for (auto& f : fields) {
    out.push_back(static_cast<uint8_t>(f.type));
    out.push_back(static_cast<uint8_t>(f.size));
  }
  const CodePage* cp = CodePage::find(table.codePage());
  if (!cp) cp = CodePage::find(1252);
  std::string name = table.path().substr(table.path().rfind('/') + 1), encoded, bad;
  if (!cp->encode(name, encoded, bad)) encoded = "table";
  encoded.resize(0x4F - 1, '\0');
  encoded.push_back('\0');
  out.insert(out.end(), encoded.begin(), encoded.end());
  for (auto& f : fields) {
    std::string n;
    cp->encode(f.name, n, bad);
    out.insert(out.end(), n.begin(), n.end());
    out.push_back(0);
  }
  File::removeStaleTemporaries(path);
  const std::string temp = File::temporaryNameFor(path);
  {
    File file(temp, File::Mode::Create);
    file.writeAt(0, out.data(), out.size());
    file.sync();
  }
  try {
    File::rename(temp, path);
  } catch (const IoError& e) {
    File::remove(temp);
    throw IoError("Cannot create " + path + ": " + e.what());
  }
}

}  // namespace px
