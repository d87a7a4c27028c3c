// Conversion between field values and their bytes in a record.  Memo and blob fields are only
// partly handled here: their leader and tail are the table's business.
#pragma once

#include <cstdint>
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

inline bool allZero(const uint8_t* p, uint32_t n) {
  uint8_t any = 0;
  for (uint32_t i = 0; i < n; ++i) any |= p[i];
  return any == 0;
}

}  // namespace px
