/*
 * Writes and reads CSV records. appendField builds into a string buffer, and writeRow streams a
 * whole row with its CRLF. Reader::next is a character-by-character state machine over the stream
 * that keeps a running line count across calls, so each record and each error can name the line
 * where the record began.
 */
#include "cli/csv.h"

#include <stdexcept>

namespace kova::csv {

void appendField(std::string& out, const std::string& f) {
  // One pass over the bytes (find_first_of would search the set once for every byte).
  bool plain = true;
  for (char c : f) plain = plain && c != ',' && c != '"' && c != '\r' && c != '\n';
  if (plain) {
    out += f;
    return;
  }
  out.push_back('"');
  size_t run = 0;
  // Each quote found is copied together with the text before it and then doubled; a"b becomes
  // "a""b".
  for (size_t at = f.find('"'); at != std::string::npos; at = f.find('"', at + 1)) {
    out.append(f, run, at + 1 - run);
    out.push_back('"');
    run = at + 1;
  }
  out.append(f, run, std::string::npos);
  out.push_back('"');
}

void writeRow(std::ostream& out, const std::vector<std::string>& fields) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out << ',';
    const std::string& f = fields[i];
    // Uses the same quoting rule as appendField but writes character by character to the stream;
    // an empty field writes nothing.
    if (f.find_first_of(",\"\r\n") == std::string::npos) {
      out << f;
      continue;
    }
    out << '"';
    for (char c : f) {
      if (c == '"') out << '"';
      out << c;
    }
    out << '"';
  }
  out << "\r\n";
}

std::optional<std::vector<std::string>> Reader::next(size_t& line) {
  // Peeking first means a stream that ends right after a record's LF yields no extra empty record.
  if (in_.peek() == std::char_traits<char>::eof()) return std::nullopt;
  line = line_;
  // A record starts with one empty field, so a blank line reads as a single empty field.
  std::vector<std::string> fields(1);
  bool quoted = false, afterQuote = false;
  for (;;) {
    int c = in_.get();
    if (c == std::char_traits<char>::eof()) {
      if (quoted) throw std::runtime_error("line " + std::to_string(line) + ": a quoted field is not closed");
      return fields;
    }
    if (quoted) {
      if (c == '"') {
        // Inside quotes, a doubled quote is one literal quote; any other quote closes the field.
        if (in_.peek() == '"') {
          in_.get();
          fields.back().push_back('"');
        } else {
          quoted = false;
          afterQuote = true;
        }
      } else {
        // A line break inside quotes stays in the field but still advances the count, so the next
        // record's start line is right.
        if (c == '\n') ++line_;
        fields.back().push_back(static_cast<char>(c));
      }
      continue;
    }
    if (c == ',') {
      fields.emplace_back();
      afterQuote = false;
    } else if (c == '\r' && in_.peek() == '\n') {
      // the LF ends the record
    } else if (c == '\n') {
      ++line_;
      return fields;
    } else if (c == '"' && fields.back().empty() && !afterQuote) {
      quoted = true;
    } else {
      // After a closing quote only a comma or a line end may follow, so "ab"c throws.
      if (afterQuote) throw std::runtime_error("line " + std::to_string(line) + ": text after a closing quote");
      fields.back().push_back(static_cast<char>(c));
    }
  }
}

}  // namespace kova::csv
