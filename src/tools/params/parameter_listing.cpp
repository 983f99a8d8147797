#include "tools/params/parameter_listing.hpp"

#include <nlohmann/json.hpp>

#include "proto/parameter_line.hpp"
#include "tools/common/table.hpp"

namespace tidewell_vsthost::tools {
namespace {

std::string text_or_unknown(const std::optional<std::string>& text) { return text ? printable(*text) : "?"; }

nlohmann::ordered_json text_or_null(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::string flag_words(const client::Parameter& parameter) {
  const std::pair<bool, const char*> flags[] = {
      {parameter.can_automate, "automate"}, {parameter.read_only, "read-only"},
      {parameter.wraps, "wraps"},           {parameter.is_list, "list"},
      {parameter.hidden, "hidden"},         {parameter.program_change, "program-change"},
      {parameter.bypass, "bypass"},
  };
  std::string words;
  for (const auto& [set, word] : flags) {
    if (!set) continue;
    if (!words.empty()) words += ' ';
    words += word;
  }
  return words;
}

std::string parameter_table(const std::vector<ListedParameter>& listed) {
  std::vector<std::vector<std::string>> rows{{"ID", "TITLE", "VALUE", "UNITS", "RANGE", "STEPS", "FLAGS"}};
  for (const ListedParameter& row : listed) {
    const client::Parameter& p = row.parameter;
    rows.push_back({std::to_string(p.id), printable(p.title), printable(p.text), printable(p.units),
                    text_or_unknown(row.text_at_0) + " .. " + text_or_unknown(row.text_at_1),
                    p.steps == 0 ? "-" : std::to_string(p.steps), flag_words(p)});
  }
  return table_text(rows);
}

std::string parameter_json_lines(const std::vector<ListedParameter>& listed) {
  std::string lines;
  for (const ListedParameter& row : listed) {
    // The helper's own line, so that both name every field alike; the two texts are added to it.
    auto object = nlohmann::ordered_json::parse(proto::parameter_line(row.parameter));
    object["text_at_0"] = text_or_null(row.text_at_0);
    object["text_at_1"] = text_or_null(row.text_at_1);
    lines += object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  }
  return lines;
}

}  // namespace tidewell_vsthost::tools
