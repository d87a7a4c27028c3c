/*
 * Converts between UTF-8 and single-byte code pages built from the included tables, each of which
 * gives the code points of bytes 0x80-0xFF. A CodePage decodes through its table and encodes
 * through a reverse map from code point to byte, built when it is constructed. Bytes and
 * characters below 0x80 pass through unchanged in both directions.
 */
#include "paradox/codepage.h"

#include <cstring>
#include <memory>

namespace px {
namespace {

struct CodePageTable {
  int number;
  const char16_t* upper;
};

#include "paradox/codepage_tables.inc"

// Writes at most three bytes, so only code points below 0x10000 come out right; the callers here
// pass char16_t table entries.
void appendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes one UTF-8 sequence at s[i]; returns the code point and advances i, or returns
// 0xFFFFFFFF for an invalid sequence.
char32_t nextUtf8(std::string_view s, size_t& i) {
  // There must be a byte at s[i]; the length check further down keeps continuation bytes from
  // being read past the end.
  auto b = static_cast<unsigned char>(s[i]);
  int len;
  char32_t c;
  if (b < 0x80) {
    ++i;
    return b;
  } else if ((b & 0xE0) == 0xC0) {
    len = 2;
    c = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3;
    c = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4;
    c = b & 0x07;
  } else {
    return 0xFFFFFFFF;
  }
  if (i + len > s.size()) return 0xFFFFFFFF;
  for (int k = 1; k < len; ++k) {
    auto cb = static_cast<unsigned char>(s[i + k]);
    if ((cb & 0xC0) != 0x80) return 0xFFFFFFFF;
    c = (c << 6) | (cb & 0x3F);
  }
  static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms, values above 0x10FFFF and surrogates: C0 80 decodes to 0, which is
  // below kMin[2] of 0x80, so it is invalid.
  if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFFFFFF;
  i += len;
  return c;
}

}  // namespace

CodePage::CodePage(int number, const char16_t* upper) : number_(number), upper_(upper) {
  std::memset(reverse_, 0, sizeof reverse_);
  for (int b = 0x80; b < 0x100; ++b) {
    char16_t c = upper[b - 0x80];
    // The lowest byte mapping to a code point wins. Code points below 0x80 are skipped because
    // encode() sends them as themselves, and 0 marks a code point no byte holds.
    if (c >= 0x80 && reverse_[c] == 0) reverse_[c] = static_cast<unsigned char>(b);
  }
}

const CodePage* CodePage::find(int number) {
  // The CodePage objects are built once, in table order, on the first call, and they live for the
  // rest of the program.
  static const auto pages = [] {
    constexpr size_t n = sizeof kCodePages / sizeof kCodePages[0];
    std::unique_ptr<CodePage>* all = new std::unique_ptr<CodePage>[n];
    for (size_t i = 0; i < n; ++i) all[i] = std::make_unique<CodePage>(kCodePages[i].number, kCodePages[i].upper);
    return all;
  }();
  for (size_t i = 0; i < sizeof kCodePages / sizeof kCodePages[0]; ++i)
    if (pages[i]->number_ == number) return pages[i].get();
  return nullptr;
}

void CodePage::decode(const char* bytes, size_t n, std::string& out) const {
  // The leading run of ASCII bytes is appended in one piece; after it, each byte b of 0x80 or
  // above becomes the UTF-8 of upper_[b - 0x80].
  size_t ascii = 0;
  while (ascii < n && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
  out.append(bytes, ascii);
  for (size_t i = ascii; i < n; ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80)
      out.push_back(static_cast<char>(b));
    else
      appendUtf8(upper_[b - 0x80], out);
  }
}

bool CodePage::encode(std::string_view utf8, std::string& out, std::string& bad) const {
  size_t i = 0;
  // Plain ASCII, the usual case, goes over as it is.  Bytes compare unsigned: char may be either.
  auto ascii = [](char c) { return static_cast<unsigned char>(c) != 0 && static_cast<unsigned char>(c) < 0x80; };
  while (i < utf8.size() && ascii(utf8[i])) ++i;
  out.append(utf8.data(), i);
  while (i < utf8.size()) {
    size_t start = i;
    char32_t c = nextUtf8(utf8, i);
    if (c == 0xFFFFFFFF) {
      // On every false return, `out` keeps whatever was appended before the failing character.
      bad.clear();
      return false;
    }
    // NUL takes this path because the fast loop stops at it; it fails like an unmapped character,
    // with `bad` holding that one byte.
    if (c != 0 && c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c != 0 && c < 0x10000 && reverse_[c] != 0) {
      out.push_back(static_cast<char>(reverse_[c]));
    } else {
      bad.assign(utf8.substr(start, i - start));
      return false;
    }
  }
  return true;
}

}  // namespace px
