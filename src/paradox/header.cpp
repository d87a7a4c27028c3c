/*
 * Parses and checks the header of a Paradox table file, and builds the header for a new, empty
 * table. read loads the fixed part, then the rest of the header up to headerSize, then decodes
 * each field's type, size and name and checks the counters against the file's length. build lays
 * out the same variable part: type and size pairs, zeroed slots, the table name, field names,
 * field numbers and a sort-order string. It then fills raw around that part. Both use fieldWidth
 * to fill offsets and widths, and build calls storeCounters last so that raw holds the counter
 * fields.
 */
#include "paradox/header.h"

#include <cstring>

#include "paradox/endian.h"
#include "paradox/error.h"

namespace px {
namespace {

// These helpers do no bounds checks, so callers must keep at+2 or at+4 within the vector.
uint16_t u16(const std::vector<uint8_t>& b, size_t at) { return get16(b.data() + at); }
uint32_t u32(const std::vector<uint8_t>& b, size_t at) { return get32(b.data() + at); }
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) { px::put16(b.data() + at, v); }
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { px::put32(b.data() + at, v); }

// Every version has this fixed part; headers whose version byte is 5 or higher have an extension
// that runs up to kExtendedPart, where the variable part starts.
constexpr size_t kFixedPart = 0x58;
constexpr size_t kExtendedPart = 0x78;

// Maps a user-facing format number to the byte stored at 0x39, so format 5 is stored as 0x09.
int formatVersionByte(int formatVersion) {
  switch (formatVersion) {
    case 3: return 0x03;
    case 4: return 0x04;
    case 5: return 0x09;
    case 6: return 0x0B;
    case 7: return 0x0C;
  }
  throw Error("Unknown table format version " + std::to_string(formatVersion) + " (3, 4, 5, 6 or 7)");
}

// The table name slot is 261 bytes for version byte 0x0C and above, and 79 bytes otherwise; read
// and build must agree on this.
size_t tableNameLength(uint8_t versionByte) { return versionByte >= 0x0C ? 261 : 79; }

}  // namespace

uint32_t fieldWidth(FieldType type, int size) {
  switch (type) {
    case FieldType::Alpha:
    case FieldType::Bytes: return size >= 1 && size <= 255 ? size : 0;
    case FieldType::Date:
    case FieldType::Long:
    case FieldType::Time:
    case FieldType::AutoIncrement: return size == 4 ? 4 : 0;
    case FieldType::Short: return size == 2 ? 2 : 0;
    case FieldType::Money:
    case FieldType::Number:
    case FieldType::Timestamp: return size == 8 ? 8 : 0;
    case FieldType::Logical: return size == 1 ? 1 : 0;
    case FieldType::Memo:
    case FieldType::Blob:
    case FieldType::FormattedMemo:
    case FieldType::Ole:
    case FieldType::Graphic: return size >= 11 && size <= 250 ? size : 0;
    // A Bcd field always takes 17 bytes in a record, whatever its declared size from 0 to 32.
    case FieldType::Bcd: return size >= 0 && size <= 32 ? 17 : 0;
  }
  return 0;
}

bool TableHeader::encrypted() const {
  // In versions with the extension, the value 0xFF00FF00 counts as not encrypted; build writes
  // that value for new tables of these versions.
  if (versionByte >= 5) return encryption != 0 && encryption != 0xFF00FF00u;
  return encryption != 0;
}

TableHeader TableHeader::read(const File& file, uint64_t fileSize) {
  const std::string& path = file.path();
  auto corrupt = [&](const std::string& what) -> CorruptError {
    return CorruptError(path + " is not a readable Paradox table: " + what);
  };
  // The fixed part has to be present before any of its offsets below are read.
  if (fileSize < kFixedPart) throw corrupt("the file is too short to hold a table header");
  TableHeader h;
  h.raw.resize(kFixedPart);
  file.readAt(0, h.raw.data(), kFixedPart);
  h.recordSize = u16(h.raw, 0x00);
  h.headerSize = u16(h.raw, 0x02);
  h.fileType = h.raw[0x04];
  uint8_t blockKB = h.raw[0x05];
  h.recordCount = u32(h.raw, 0x06);
  h.fileBlocks = u16(h.raw, 0x0C);
  h.firstBlock = u16(h.raw, 0x0E);
  h.lastBlock = u16(h.raw, 0x10);
  h.encryption = u32(h.raw, 0x25);
  h.versionByte = h.raw[0x39];
  if (h.fileType != 0 && h.fileType != 2)
    throw corrupt(h.fileType <= 8 ? "it is an index file, not a table" : "unknown file type " + std::to_string(h.fileType));
  if (h.versionByte < 3 || h.versionByte > 0x0C)
    throw corrupt("unknown file version " + std::to_string(h.versionByte));
  if (blockKB < 1 || blockKB > 32) throw corrupt("invalid block size of " + std::to_string(blockKB) + " KB");
  h.blockSize = blockKB * 1024u;
  const size_t varStart = h.hasExtension() ? kExtendedPart : kFixedPart;
  if (h.headerSize < varStart) throw corrupt("the header size " + std::to_string(h.headerSize) + " is too small");
  if (h.headerSize > fileSize) throw corrupt("the file is shorter than its header (the file is truncated)");
  h.raw.resize(h.headerSize);
  // Reads only the bytes after the fixed part, which is already in raw.
  file.readAt(kFixedPart, h.raw.data() + kFixedPart, h.headerSize - kFixedPart);

  const uint16_t fieldCount = u16(h.raw, 0x21);
  if (fieldCount < 1 || fieldCount > 255) throw corrupt("invalid number of fields " + std::to_string(fieldCount));
  h.codePageNumber = h.hasExtension() ? u16(h.raw, 0x6A) : 437;
  // A stored code page of 0 is treated as 437.
  if (h.codePageNumber == 0) h.codePageNumber = 437;
  h.codePage = CodePage::find(h.codePageNumber);
  // An unknown code page falls back to 1252 for decoding, and codePageKnown records that the
  // fallback was used.
  if (!h.codePage) {
    h.codePageKnown = false;
    h.codePage = CodePage::find(1252);
  }

  size_t pos = varStart;
  const size_t nameLen = tableNameLength(h.versionByte);
  // Size of the fixed-size part of the variable area. For example, 3 fields with version byte 0x0C
  // need 6 + 4 + 12 + 261 = 283 bytes before the field names.
  const size_t fixedVar = fieldCount * 2u + 4u + fieldCount * 4u + nameLen;
  if (pos + fixedVar > h.headerSize) throw corrupt("the field list does not fit in the header");
  uint32_t offset = 0;
  for (uint16_t i = 0; i < fieldCount; ++i) {
    FieldDef f;
    f.type = static_cast<FieldType>(h.raw[pos + 2 * i]);
    f.size = h.raw[pos + 2 * i + 1];
    uint32_t width = fieldWidth(f.type, f.size);
    if (width == 0)
      throw corrupt("field " + std::to_string(i + 1) + " has an unknown type " + std::to_string(h.raw[pos + 2 * i]) +
                    " or an invalid size " + std::to_string(f.size));
    h.fields.push_back(f);
    h.offsets.push_back(offset);
    h.widths.push_back(width);
    offset += width;
  }
  // The widths must add up exactly to the stored record size, or the offsets would misplace
  // fields.
  if (offset != h.recordSize)
    throw corrupt("the record size " + std::to_string(h.recordSize) + " does not match its fields (" +
                  std::to_string(offset) + ")");
  // Each block gives up 6 bytes that records cannot use, the same 6 that recordsPerBlock
  // subtracts.
  if (h.recordSize + 6u > h.blockSize) throw corrupt("a record does not fit in a block");
  pos += fixedVar;
  for (auto& f : h.fields) {
    // The search stops at headerSize, so a name without a terminating NUL is caught here and
    // cannot run past raw.
    const void* end = std::memchr(h.raw.data() + pos, 0, h.headerSize - pos);
    if (!end) throw corrupt("the field names run past the header");
    size_t len = static_cast<const uint8_t*>(end) - (h.raw.data() + pos);
    h.codePage->decode(reinterpret_cast<const char*>(h.raw.data() + pos), len, f.name);
    pos += len + 1;
  }

  // For example, a file of 2048 + 3 × 4096 bytes with a 2048-byte header and 4 KB blocks holds 3
  // blocks; any partial trailing block is not counted.
  const uint64_t blocksInFile = (fileSize - h.headerSize) / h.blockSize;
  if (h.fileBlocks > blocksInFile)
    throw corrupt("the header counts " + std::to_string(h.fileBlocks) + " blocks but the file holds " +
                  std::to_string(blocksInFile) + " (the file is truncated)");
  // firstBlock and lastBlock must both be zero, meaning no data blocks, or both be nonzero.
  if (h.firstBlock > h.fileBlocks || h.lastBlock > h.fileBlocks || (h.firstBlock == 0) != (h.lastBlock == 0))
    throw corrupt("the first or last data block is out of range");
  // The product is widened to 64 bits so that 65535 blocks times many records cannot overflow.
  if (uint64_t{h.recordCount} > uint64_t{h.fileBlocks} * h.recordsPerBlock())
    throw corrupt("the record count " + std::to_string(h.recordCount) + " exceeds what the blocks can hold");
  return h;
}

TableHeader TableHeader::build(const std::string& tableName, const std::vector<FieldDef>& fields, int formatVersion,
                               int codePageNumber, int blockSizeKB) {
  TableHeader h;
  // An unknown format number throws here, before any field is checked.
  h.versionByte = static_cast<uint8_t>(formatVersionByte(formatVersion));
  if (fields.empty() || fields.size() > 255) throw Error("A table needs 1 to 255 fields");
  h.codePage = CodePage::find(codePageNumber);
  if (!h.codePage) throw Error("Code page " + std::to_string(codePageNumber) + " is not supported");
  h.codePageNumber = codePageNumber;
  uint32_t recordSize = 0;
  for (auto& f : fields) {
    uint32_t width = fieldWidth(f.type, f.size);
    // Bcd fields are accepted by read but rejected for new tables.
    if (width == 0 || f.type == FieldType::Bcd)
      throw Error("Field '" + f.name + "' has an invalid type or size");
    // The length limit counts bytes of the UTF-8 std::string, not characters.
    if (f.name.empty() || f.name.size() > 25) throw Error("Field name '" + f.name + "' must have 1 to 25 characters");
    h.fields.push_back(f);
    h.offsets.push_back(recordSize);
    h.widths.push_back(width);
    recordSize += width;
  }
  if (recordSize > 4000) throw Error("The record is too large (" + std::to_string(recordSize) + " bytes)");
  h.recordSize = static_cast<uint16_t>(recordSize);
  // For example, a 1000-byte record holds (4090)/1000 = 4 records in 4 KB, which is under 8, so
  // the size doubles to 8 KB, where (8186)/1000 = 8 records fit.
  if (blockSizeKB == 0) {
    // At least 4 KB, and room for at least 8 records: 65,535 blocks must hold a large table.
    blockSizeKB = 4;
    while (blockSizeKB < 32 && (blockSizeKB * 1024u - 6) / recordSize < 8) blockSizeKB *= 2;
  }
  if (blockSizeKB < 1 || blockSizeKB > 32 || recordSize + 6u > blockSizeKB * 1024u)
    throw Error("Invalid block size of " + std::to_string(blockSizeKB) + " KB for a record of " +
                std::to_string(recordSize) + " bytes");
  h.blockSize = blockSizeKB * 1024u;

  std::vector<uint8_t> var;
  for (auto& f : fields) {
    var.push_back(static_cast<uint8_t>(f.type));
    var.push_back(static_cast<uint8_t>(f.size));
  }
  // These zeroed bytes match the 4 + 4 × fieldCount that read skips in fixedVar.
  var.resize(var.size() + 4 + 4 * fields.size(), 0);
  std::string name, bad;
  const size_t nameLen = tableNameLength(h.versionByte);
  // A table name the code page cannot encode is stored as "table" instead.
  if (!h.codePage->encode(tableName, name, bad)) name = "table";
  // The name is truncated to nameLen − 1 bytes and then padded with NULs, so the slot is always
  // exactly nameLen bytes and always ends in a NUL.
  name.resize(std::min(name.size(), nameLen - 1));
  name.resize(nameLen, '\0');
  var.insert(var.end(), name.begin(), name.end());
  // Each field name is followed by a NUL, which is the terminator read's memchr looks for.
  for (auto& f : fields) {
    std::string encoded;
    if (!h.codePage->encode(f.name, encoded, bad))
      throw ValueError("Field name '" + f.name + "' holds a character that code page " +
                       std::to_string(codePageNumber) + " cannot hold");
    var.insert(var.end(), encoded.begin(), encoded.end());
    var.push_back(0);
  }
  // Field numbers start at 1 and are written as 16-bit values, low byte first.
  for (size_t i = 0; i < fields.size(); ++i) {
    var.push_back(static_cast<uint8_t>((i + 1) & 0xFF));
    var.push_back(static_cast<uint8_t>((i + 1) >> 8));
  }
  static const char kSortOrder[] = "ANSIINTL";
  // sizeof includes the string's closing NUL, so 9 bytes are copied.
  var.insert(var.end(), kSortOrder, kSortOrder + sizeof kSortOrder);

  const size_t varStart = h.hasExtension() ? kExtendedPart : kFixedPart;
  // The header size is rounded up to a multiple of 0x800. For example, 0x78 + 300 bytes of
  // variable part gives 0x800.
  size_t headerSize = 0x800;
  while (headerSize < varStart + var.size()) headerSize += 0x800;
  // headerSize is stored in 16 bits, and this cap keeps it within that range.
  if (headerSize > 0xF800) throw Error("The table header is too large");
  h.headerSize = static_cast<uint16_t>(headerSize);
  h.raw.assign(headerSize, 0);
  put16(h.raw, 0x00, h.recordSize);
  put16(h.raw, 0x02, h.headerSize);
  h.raw[0x04] = 2;
  h.raw[0x05] = static_cast<uint8_t>(blockSizeKB);
  put16(h.raw, 0x21, static_cast<uint32_t>(fields.size()));
  h.encryption = h.versionByte >= 5 ? 0xFF00FF00u : 0;
  put32(h.raw, 0x25, h.encryption);
  h.raw[0x29] = 0x62;
  h.raw[0x39] = h.versionByte;
  h.raw[0x3E] = 0x1F;
  h.raw[0x3F] = 0x0F;
  h.raw[0x56] = 0x20;
  if (h.hasExtension()) {
    // Format numbers 5, 6 and 7 give version bytes 0x09, 0x0B and 0x0C, so these branches pick
    // 0x0109, 0x010B and 0x010C.
    uint16_t ids = h.versionByte >= 0x0C ? 0x010C : (h.versionByte >= 0x0A ? 0x010B : 0x0109);
    put16(h.raw, 0x58, ids);
    put16(h.raw, 0x5A, ids);
    put16(h.raw, 0x64, static_cast<uint32_t>(fields.size() + 1));
    put16(h.raw, 0x6A, static_cast<uint32_t>(codePageNumber));
    h.raw[0x6C] = 1;
    h.raw[0x6D] = 1;
  }
  std::memcpy(h.raw.data() + varStart, var.data(), var.size());
  // The counters are all still zero here, so this writes an empty table's counts into raw.
  h.storeCounters();
  return h;
}

// Writes fileBlocks to three places and the record count, first block and last block to theirs.
// These are the bytes that the journal's isCounterByte lets change during a transaction.
void TableHeader::storeCounters() {
  put32(raw, 0x06, recordCount);
  put16(raw, 0x0A, fileBlocks);  // next block to use
  put16(raw, 0x0C, fileBlocks);
  put16(raw, 0x0E, firstBlock);
  put16(raw, 0x10, lastBlock);
  put16(raw, 0x3A, fileBlocks);
}

}  // namespace px
