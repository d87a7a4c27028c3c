// Creating a new fund table from the switchboard: ask for the name, check it, copy the templates
// and report.  The checks and the copy are the ledger's own, shared with `kova-ledger create`.
#pragma once

#include <QString>

// Asks for a fund name until it has at most 8 characters; then creates "<name>.fnd" and
// "<name>.val" in the current directory and shows `doneText`.  An empty name or Cancel ends it
// silently.  The templates come from the current directory, or, when it holds neither of them,
// from the installed data folder.  Copy failures are raised as kova::FileError.
void CreateFundTable(const QString& doneText);
