// The code-page conversion, built with char unsigned (as on ARM and POWER) as well as signed: a
// character the code page lacks is refused whatever the sign of char.
#include <gtest/gtest.h>

#include "paradox/codepage.h"

TEST(CodePage, EncodesAndRefusesWhateverTheSignOfChar) {
  const px::CodePage* cp = px::CodePage::find(437);
  ASSERT_NE(cp, nullptr);
  struct Case {
    const char* utf8;
    bool ok;
    const char* bytes;  // the encoding, or the refused character
  } cases[] = {
      {"plain", true, "plain"},
      {"caf\xC3\xA9", true, "caf\x82"},         // é is 0x82 in 437
      {"\xE2\x82\xAC 5", false, "\xE2\x82\xAC"},  // the euro sign is not in 437
      {"a\xFF", false, ""},                      // not UTF-8
  };
  for (auto& c : cases) {
    std::string out, bad;
    EXPECT_EQ(cp->encode(c.utf8, out, bad), c.ok) << c.utf8 << " -> " << out;
    EXPECT_EQ(c.ok ? out : bad, c.bytes) << c.utf8;
  }
}
