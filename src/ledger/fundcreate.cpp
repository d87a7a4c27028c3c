/*
 * Checks a proposed fund name and then makes the fund's two files by copying the templates.
 * checkFundName is meant to pass before copyFundTemplates runs, and fundNameMessage turns a failed
 * check into the text shown to the user.
 */
#include "ledger/fundcreate.h"

#include "ledger/filecopy.h"

namespace kova {

size_t characterCount(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

FundNameCheck checkFundName(const std::string& name) {
  if (characterCount(name) > 8) return FundNameCheck::TooLong;
  if (name.empty()) return FundNameCheck::Empty;
  if (fileExists(name + ".fnd")) return FundNameCheck::Exists;
  if (!fileExists("MASTER.RO")) return FundNameCheck::NoMaster;
  if (!fileExists("VALID.RO")) return FundNameCheck::NoValid;
  return FundNameCheck::Ok;
}

const char* fundNameMessage(FundNameCheck check) {
  switch (check) {
    case FundNameCheck::TooLong: return "Table name must be 8 characters or less.";
    case FundNameCheck::Exists: return "A table with that name already exists.";
    case FundNameCheck::NoMaster: return "Administrative file MASTER.RO not found.";
    case FundNameCheck::NoValid: return "Administrative file VALID.RO not found.";
    case FundNameCheck::Ok:
    case FundNameCheck::Empty: break;
  }
  return "";
}

void copyFundTemplates(const std::string& name) {
  CopyFile("MASTER.RO", name + ".fnd");
  CopyFile("VALID.RO", name + ".val");
}

}  // namespace kova
