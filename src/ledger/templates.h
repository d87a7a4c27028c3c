// The data files the program finds in its working folder and never writes itself: the fund table
// template MASTER.RO with its validity-check file VALID.RO, copied to make each new fund table,
// and the documentation table admin.ro.  The build writes them through kova-ledger.
#pragma once

#include <string>
#include <vector>

namespace kova {

inline constexpr const char* kMasterTemplate = "MASTER.RO";
inline constexpr const char* kValidTemplate = "VALID.RO";
inline constexpr const char* kDocumentationTable = "admin.ro";

// Writes MASTER.RO, an empty fund table, and VALID.RO, a validity-check file without checks for
// it, into `dir` (which must exist), replacing files of those names.  Throws DatasetError whose
// message names the file that could not be written.
void writeFundTemplates(const std::string& dir);

// Writes admin.ro into `dir`: a table with the one memo field "Document" and a record for each of
// `parts`, in order.  Throws as writeFundTemplates does.
void writeDocumentationTable(const std::string& dir, const std::vector<std::string>& parts);

// Makes `dir` (with its parents) when missing, then writes all three.
void writeTemplates(const std::string& dir, const std::vector<std::string>& documentationParts);

}  // namespace kova
