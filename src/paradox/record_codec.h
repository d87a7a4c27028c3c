// Conversion between field values and their bytes in a record.  Memo and blob fields are only
// partly handled here: their leader and tail are the table's business.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "paradox/codepage.h"
#include "paradox/value.h"

namespace px {

// Decodes a field of a type that lives wholly in the record.
Value decodeField(FieldType type, int size, const uint8_t* bytes, uint32_t width, const CodePage& cp);

// The same, into an existing value (reusing its text's storage).
void decodeFieldInto(FieldType type, int size, const uint8_t* bytes, uint32_t width, const CodePage& cp, Value& out);

// Encodes `v` into `out` (width bytes).  Throws ValueError naming `fieldName` when the field
// cannot hold the value.
void encodeField(const FieldDef& field, const Value& v, uint8_t* out, uint32_t width, const CodePage& cp);

// Text bytes of a memo value in the table's code page (throws ValueError like encodeField).
std::string encodeMemoText(const FieldDef& field, const Value& v, const CodePage& cp);

// Doubles (Number, Money and Timestamp fields) are stored big-endian; positive values get the sign
// bit set, negative ones are inverted, so that the bytes sort like the numbers and no value is all
// zeros.  These give and take the eight bytes as one word in memory order, for walks that compare
// a field's bytes without copying them.
inline uint64_t doubleWord(double d) {
  uint64_t bits = std::bit_cast<uint64_t>(d);
  bits = (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
  return __builtin_bswap64(bits);
}
inline double doubleOfWord(uint64_t word) {
  uint64_t bits = __builtin_bswap64(word);
  bits = (bits >> 63) ? bits & ~(uint64_t{1} << 63) : ~bits;
  return std::bit_cast<double>(bits);
}
inline uint64_t loadWord(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

inline bool allZero(const uint8_t* p, uint32_t n) {
  uint8_t any = 0;
  for (uint32_t i = 0; i < n; ++i) any |= p[i];
  return any == 0;
}

}  // namespace px
