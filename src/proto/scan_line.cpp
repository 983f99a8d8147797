// The report line: written byte by byte with its own JSON string escaping (the format is fixed to
// the byte), read with a JSON parser.

#include "proto/scan_line.hpp"

#include <nlohmann/json.hpp>

namespace tidewell_vsthost::proto {

namespace {

// Appends the bytes as a quoted JSON string. Only quotes, backslashes and bytes below 0x20 are
// escaped; the rest, multi-byte UTF-8 included, is copied unchanged.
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
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
        // character without this cast.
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

std::string scan_line(const EffectInfo& found) {
  std::string line = "{";
  for (const ScanKey& member : SCAN_KEYS) {
    // The line starts as a lone brace, so a longer one already holds a member and needs a comma.
    if (line.size() > 1) line.push_back(',');
    append_member(line, member.key, found.*member.field);
  }
  line.append("}\n");
  return line;
}

std::optional<EffectInfo> found_of(std::string_view line) {
  const nlohmann::json report = nlohmann::json::parse(line, nullptr, false);
  if (report.is_discarded() || !report.is_object()) return std::nullopt;
  EffectInfo found;
  // Walking the table scan_line writes from keeps both sides on the same keys; other keys in the
  // object are ignored.
  for (const ScanKey& member : SCAN_KEYS) {
    const auto value = report.find(member.key);
    if (value == report.end() || !value->is_string()) return std::nullopt;
    found.*member.field = value->get<std::string>();
  }
  return found;
}

}  // namespace tidewell_vsthost::proto
