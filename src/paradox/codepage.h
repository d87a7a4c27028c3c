// Conversion between UTF-8 and the single-byte code pages that Paradox tables declare.
#pragma once

#include <string>
#include <string_view>

namespace px {

class CodePage {
 public:
  // The code page with this number, or nullptr when the engine does not know it.
  static const CodePage* find(int number);

  int number() const { return number_; }

  // Appends the UTF-8 form of `n` bytes of text in this code page to `out`.
  void decode(const char* bytes, size_t n, std::string& out) const;

  // Appends the bytes of `utf8` in this code page to `out`.  Returns false, and the offending
  // character (UTF-8) in `bad`, when the text holds a character the code page cannot hold, a NUL,
  // or is not valid UTF-8 (then `bad` is empty).
  bool encode(std::string_view utf8, std::string& out, std::string& bad) const;

  CodePage(int number, const char16_t* upper);

 private:
  int number_;
  const char16_t* upper_;           // code points of bytes 0x80-0xFF
  unsigned char reverse_[0x10000];  // code point (BMP) -> byte, 0 when absent
};

}  // namespace px
