// The header of a Paradox table file: parsing with full validation, and building new ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "paradox/codepage.h"
#include "paradox/file.h"
#include "paradox/value.h"

namespace px {

struct TableHeader {
  std::vector<uint8_t> raw;  // the whole header region, headerSize bytes
  uint16_t recordSize = 0;
  uint16_t headerSize = 0;
  uint8_t fileType = 2;
  uint32_t blockSize = 0;  // bytes
  uint32_t recordCount = 0;
  uint16_t fileBlocks = 0;
  uint16_t firstBlock = 0;
  uint16_t lastBlock = 0;
  uint8_t versionByte = 0;
  uint32_t encryption = 0;
  int codePageNumber = 437;
  const CodePage* codePage = nullptr;  // never null; a stand-in when the number is unknown
  bool codePageKnown = true;
  std::vector<FieldDef> fields;
  std::vector<uint32_t> offsets;  // of each field within a record
  std::vector<uint32_t> widths;   // bytes each field takes in a record

  bool hasExtension() const { return versionByte >= 5; }
  bool encrypted() const;
  uint32_t recordsPerBlock() const { return (blockSize - 6) / recordSize; }

  // Reads and checks the header of `file` (whose size is fileSize).  Throws CorruptError.
  static TableHeader read(const File& file, uint64_t fileSize);
  // A header for a new, empty table.
  static TableHeader build(const std::string& tableName, const std::vector<FieldDef>& fields, int formatVersion,
                           int codePage, int blockSizeKB);
  // Writes the counters (records, blocks, first and last block) into raw.
  void storeCounters();
};

// Bytes a field of this type and declared size takes in a record; 0 for an unknown type or an
// impossible size.
uint32_t fieldWidth(FieldType type, int size);

}  // namespace px
