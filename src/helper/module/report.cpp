// The report line and its JSON string escaping, byte by byte.

#include "helper/module/report.hpp"

namespace tidewell_vsthost::helper::module {

namespace {

// Appends to the caller's string, so report_line builds the whole line in one buffer.
void append_escaped(std::string& out, std::string_view bytes) {
  constexpr char LOWER_HEX[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : bytes) {
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default: {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative, compare below 0x20
        // and be escaped as a control byte; the cast prevents that.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) {
          out.append("\\u00");
          out.push_back(LOWER_HEX[byte >> 4]);
          out.push_back(LOWER_HEX[byte & 0x0F]);
        } else {
          out.push_back(c);
        }
      }
    }
  }
  out.push_back('"');
}

// Writes no comma; the caller places the separators between members.
void append_member(std::string& out, std::string_view key, std::string_view value) {
  append_escaped(out, key);
  out.push_back(':');
  append_escaped(out, value);
}

}  // namespace

std::string json_string(std::string_view bytes) {
  std::string out;
  append_escaped(out, bytes);
  return out;
}

std::string report_line(const Found& found) {
  std::string line = "{";
  append_member(line, "path", found.path);
  line.push_back(',');
  append_member(line, "cid", found.cid);
  line.push_back(',');
  append_member(line, "name", found.name);
  line.push_back(',');
  append_member(line, "vendor", found.vendor);
  line.push_back(',');
  append_member(line, "kinds", found.kinds);
  // A line feed inside a value has been escaped as \n by now, so the only raw one ends the record
  // and a reader can split the report by lines.
  line.append("}\n");
  return line;
}

}  // namespace tidewell_vsthost::helper::module
