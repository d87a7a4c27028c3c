// The checks and the copies that make a new fund table from the templates MASTER.RO and
// VALID.RO in the current directory.  The switchboard asks for the name and shows the messages;
// `kova-ledger create` takes the name from its command line.
#pragma once

#include <string>

namespace kova {

enum class FundNameCheck { Ok, TooLong, Empty, Exists, NoMaster, NoValid };

// Checks a fund name in this order: longer than 8 characters, empty, "<name>.fnd" already an
// ordinary file, "MASTER.RO" missing, "VALID.RO" missing.  Paths are relative to the current
// directory; the name is used exactly as given.
FundNameCheck checkFundName(const std::string& name);

// The message for a failed check ("" for Ok and Empty, which show nothing).
const char* fundNameMessage(FundNameCheck check);

// Copies MASTER.RO to "<name>.fnd", then VALID.RO to "<name>.val".  Throws FileError on failure;
// when the second copy fails the new ".fnd" stays.
void copyFundTemplates(const std::string& name);

// Number of characters (UTF-8 code points) in `text`.
size_t characterCount(const std::string& text);

}  // namespace kova
