/*
 * Converts field values to and from their bytes in a record. Integers and dates are stored
 * big-endian with the top bit flipped, and doubles go through doubleWord, so that the bytes sort
 * like the values. A field whose bytes are all zero reads as null. decodeFieldInto reuses an
 * existing Value for the most common types and hands every other type to decodeField. encodeField
 * zeroes the field and then writes the value, throwing ValueError for a value that does not fit
 * and ReadOnlyError for a type it cannot write.
 */
#include "paradox/record_codec.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "paradox/error.h"

namespace px {
namespace {

// Reads n bytes, most significant first.
uint64_t readBig(const uint8_t* p, int n) {
  if (n == 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
  }
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}
void writeBig(uint8_t* p, int n, uint64_t v) {
  if (n == 8) {
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
    return;
  }
  for (int i = n - 1; i >= 0; --i) {
    p[i] = static_cast<uint8_t>(v);
    v >>= 8;
  }
}

double decodeDouble(const uint8_t* p) { return doubleOfWord(loadWord(p)); }
void encodeDouble(uint8_t* p, double d) {
  const uint64_t word = doubleWord(d);
  std::memcpy(p, &word, 8);
}

int64_t decodeSigned(const uint8_t* p, int n) {
  // For n = 2, the bytes 80 05 flip to 5, and the bytes 7F FB flip to 0xFFFB, whose top bit is
  // set, so they are extended to -5.
  uint64_t v = readBig(p, n) ^ (uint64_t{1} << (8 * n - 1));
  if (v & (uint64_t{1} << (8 * n - 1))) v |= ~uint64_t{0} << (8 * n);
  return static_cast<int64_t>(v);
}
void encodeSigned(uint8_t* p, int n, int64_t v) {
  // This is the inverse of decodeSigned, and writeBig keeps only the low n bytes. For example, -5
  // with n = 2 becomes 7F FB.
  writeBig(p, n, static_cast<uint64_t>(v) ^ (uint64_t{1} << (8 * n - 1)));
}

// Paradox BCD: a sign bit (set for positive values) and a precision in the first byte, then 32
// decimal digits, `decimals` of them after the point; negative values have every digit inverted.
std::string decodeBcd(const uint8_t* p, int decimals) {
  const bool positive = p[0] & 0x80;
  std::string digits;
  for (int i = 0; i < 32; ++i) {
    // Byte 0 holds the sign and the precision, so the 32 nibbles come from bytes 1 to 16, high
    // nibble first. A nibble above 9 is clamped to 9.
    int nibble = (p[1 + i / 2] >> ((i % 2) ? 0 : 4)) & 0x0F;
    if (!positive) nibble = 0x0F - nibble;
    digits.push_back(static_cast<char>('0' + (nibble > 9 ? 9 : nibble)));
  }
  // For example, with 2 decimals and digits ending in 12345 after zeros, this gives "123.45". A
  // whole part that is all zeros becomes "0".
  std::string whole = digits.substr(0, 32 - decimals);
  std::string frac = digits.substr(32 - decimals);
  size_t nz = whole.find_first_not_of('0');
  whole = nz == std::string::npos ? "0" : whole.substr(nz);
  std::string out = positive ? "" : "-";
  out += whole;
  if (!frac.empty()) out += "." + frac;
  return out;
}

[[noreturn]] void refuse(const FieldDef& f, const std::string& why) {
  throw ValueError("Field '" + f.name + "': " + why);
}

void encodeText(const FieldDef& f, const std::string& text, const CodePage& cp, std::string& out) {
  std::string bad;
  if (!cp.encode(text, out, bad)) {
    // The code page reports the failing character in `bad`. An empty `bad` means the input was not
    // valid UTF-8, and a lone NUL means a NUL in the text.
    if (bad.empty()) refuse(f, "the text is not valid UTF-8");
    if (bad == std::string(1, '\0')) refuse(f, "the text holds a NUL character");
    refuse(f, "the character '" + bad + "' cannot be stored in code page " + std::to_string(cp.number()));
  }
}

}  // namespace

void decodeFieldInto(FieldType type, int size, const uint8_t* p, uint32_t width, const CodePage& cp, Value& out) {
  // The fund record's types, without building a new Value each time.
  switch (type) {
    case FieldType::Money:
    case FieldType::Number: {
      uint64_t raw;
      std::memcpy(&raw, p, 8);
      // Null means all eight bytes are zero, which no encoded double produces.
      if (raw == 0)
        out = Value();
      else
        out.setNumber(decodeDouble(p));
      return;
    }
    case FieldType::Date: {
      const int32_t day = static_cast<int32_t>(decodeSigned(p, 4));
      // The raw bytes are tested, not the decoded day. Day 0 is stored as 80 00 00 00, so only
      // all-zero bytes are null.
      if (readBig(p, 4) == 0)
        out = Value();
      else
        out.setDate(Date{day});
      return;
    }
    case FieldType::Logical:
      if (p[0] == 0)
        out = Value();
      else
        out.setLogical(p[0] != 0x80);
      return;
    case FieldType::Alpha: {
      if (p[0] == 0) {  // text never starts with NUL: an empty field
        out = Value();
        return;
      }
      // The text stops at the first NUL, or at the field's width when there is none.
      const void* end = std::memchr(p, 0, width);
      const size_t n = end ? static_cast<const uint8_t*>(end) - p : width;
      std::string& s = out.textBuffer();
      s.clear();
      cp.decode(reinterpret_cast<const char*>(p), n, s);
      return;
    }
    default: out = decodeField(type, size, p, width, cp);
  }
}

Value decodeField(FieldType type, int size, const uint8_t* p, uint32_t width, const CodePage& cp) {
  // A null test that holds for every type comes before the type is looked at.
  if (allZero(p, width)) return Value();
  switch (type) {
    case FieldType::Alpha: {
      const void* end = std::memchr(p, 0, width);
      size_t n = end ? static_cast<const uint8_t*>(end) - p : width;
      std::string s;
      cp.decode(reinterpret_cast<const char*>(p), n, s);
      return Value::text(std::move(s));
    }
    case FieldType::Date: return Value::date(Date{static_cast<int32_t>(decodeSigned(p, 4))});
    case FieldType::Short: return Value::integer(decodeSigned(p, 2));
    case FieldType::Long:
    case FieldType::AutoIncrement: return Value::integer(decodeSigned(p, 4));
    case FieldType::Money:
    case FieldType::Number: return Value::number(decodeDouble(p));
    case FieldType::Timestamp: return Value::timestamp(decodeDouble(p));
    case FieldType::Time: return Value::time(static_cast<int32_t>(decodeSigned(p, 4)));
    case FieldType::Logical: return Value::logical(p[0] != 0x80);
    // For BCD fields, size is the number of decimals.
    case FieldType::Bcd: return Value::text(decodeBcd(p, size));
    case FieldType::Bytes: return Value::bytes(std::string(reinterpret_cast<const char*>(p), width));
    default: break;
  }
  // Blob and memo types reach this point, because they do not live wholly in the record.
  throw Error("Internal error: field type " + std::to_string(static_cast<int>(type)) + " is not held in the record");
}

std::string encodeMemoText(const FieldDef& f, const Value& v, const CodePage& cp) {
  if (v.kind() != Value::Kind::Text) refuse(f, "a memo field holds text, not " + v.debugString());
  std::string out;
  encodeText(f, v.asText(), cp, out);
  return out;
}

void encodeField(const FieldDef& f, const Value& v, uint8_t* out, uint32_t width, const CodePage& cp) {
  if ((f.type == FieldType::Money || f.type == FieldType::Number) && v.kind() == Value::Kind::Number &&
      !std::isnan(v.asNumber())) {
    // A double fills all eight bytes, so the zeroing and the kind checks below are skipped.
    encodeDouble(out, v.asNumber());
    return;
  }
  // The field is zeroed first, so a null leaves it all zero and a shorter text is padded with
  // NULs.
  std::memset(out, 0, width);
  if (v.isNull()) return;
  auto expect = [&](Value::Kind k, const char* what) {
    if (v.kind() != k) refuse(f, std::string("a field of type ") + fieldTypeLetter(f.type) + " holds " + what + ", not " + v.debugString());
  };
  switch (f.type) {
    case FieldType::Alpha: {
      expect(Value::Kind::Text, "text");
      // One buffer per thread is reused from call to call.
      static thread_local std::string bytes;
      bytes.clear();
      encodeText(f, v.asText(), cp, bytes);
      // The limit counts the encoded bytes in the code page.
      if (bytes.size() > width)
        refuse(f, "the text has " + std::to_string(bytes.size()) + " characters; the field holds at most " + std::to_string(width));
      std::memcpy(out, bytes.data(), bytes.size());
      return;
    }
    case FieldType::Date: {
      expect(Value::Kind::Date, "dates");
      // INT32_MIN would encode as 00 00 00 00, which reads back as null.
      if (v.asDate().day == INT32_MIN) refuse(f, "the date is out of range");
      encodeSigned(out, 4, v.asDate().day);
      return;
    }
    case FieldType::Short:
    case FieldType::Long: {
      expect(Value::Kind::Integer, "whole numbers");
      const int n = f.type == FieldType::Short ? 2 : 4;
      // Short allows -32767 to 32767. -32768 is left out because it would encode as 00 00, which
      // reads as null; Long limits its range in the same way.
      const int64_t limit = (int64_t{1} << (8 * n - 1)) - 1;
      if (v.asInteger() < -limit || v.asInteger() > limit)
        refuse(f, std::to_string(v.asInteger()) + " is out of range (" + std::to_string(-limit) + " to " + std::to_string(limit) + ")");
      encodeSigned(out, n, v.asInteger());
      return;
    }
    case FieldType::Money:
    case FieldType::Number: {
      expect(Value::Kind::Number, "numbers");
      if (std::isnan(v.asNumber())) refuse(f, "NaN cannot be stored");
      encodeDouble(out, v.asNumber());
      return;
    }
    case FieldType::Logical:
      expect(Value::Kind::Logical, "true or false");
      // 0x81 means true and 0x80 means false; 0 is kept for null.
      out[0] = v.asLogical() ? 0x81 : 0x80;
      return;
    default:
      throw ReadOnlyError(std::string("Fields of type ") + fieldTypeLetter(f.type) + " cannot be written");
  }
}

}  // namespace px
