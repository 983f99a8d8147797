#include "tools/scan/scan_report.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "proto/scan_line.hpp"
#include "tools/common/text.hpp"

namespace tidewell_vsthost::tools {
namespace {

using Row = std::array<std::string, 5>;

// Characters as a terminal counts them: UTF-8 continuation bytes take no column.
std::size_t columns(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Control characters from a plug-in's texts would break the table's lines; they are shown as spaces.
std::string printable(std::string text) {
  std::replace_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, ' ');
  return text;
}

std::string dumped(const nlohmann::ordered_json& line) { return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace); }

}  // namespace

std::string scan_table(const std::vector<ScanOutcome>& outcomes) {
  std::vector<Row> rows{{"BUNDLE", "CLASS", "VENDOR", "KINDS", ""}};
  for (const ScanOutcome& outcome : outcomes) {
    const std::string bundle = printable(outcome.bundle.string());
    const std::string from = outcome.cached ? "(cached)" : "";
    if (!outcome.classes) {
      rows.push_back({bundle, "FAILED: " + printable(outcome.classes.error()), "", "", from});
      continue;
    }
    if (outcome.classes->empty()) rows.push_back({bundle, "(no effects)", "", "", from});
    for (const client::EffectInfo& effect : *outcome.classes) {
      rows.push_back({bundle, printable(effect.name), printable(effect.vendor), printable(effect.kinds), from});
    }
  }
  std::array<std::size_t, 5> widths{};
  for (const Row& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], columns(row[i]));
  }
  std::string table;
  for (const Row& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size()) line += std::string(widths[i] - columns(row[i]) + 2, ' ');
    }
    line.erase(line.find_last_not_of(' ') + 1);
    table += line + "\n";
  }
  return table;
}

std::string scan_json_lines(const std::vector<ScanOutcome>& outcomes) {
  std::string lines;
  for (const ScanOutcome& outcome : outcomes) {
    if (!outcome.classes) {
      lines += dumped({{"path", outcome.bundle.string()}, {"failure", outcome.classes.error()}}) + "\n";
      continue;
    }
    for (const client::EffectInfo& effect : *outcome.classes) lines += proto::scan_line(effect);
  }
  return lines;
}

std::string scan_summary(const std::vector<ScanOutcome>& outcomes) {
  std::uint64_t classes = 0;
  std::uint64_t failed = 0;
  std::uint64_t cached = 0;
  for (const ScanOutcome& outcome : outcomes) {
    if (outcome.classes) classes += outcome.classes->size();
    else ++failed;
    if (outcome.cached) ++cached;
  }
  return count_text(outcomes.size()) + (outcomes.size() == 1 ? " bundle, " : " bundles, ") + count_text(classes) +
         (classes == 1 ? " class, " : " classes, ") + count_text(failed) + " failed (" + count_text(cached) +
         " from the cache)";
}

}  // namespace tidewell_vsthost::tools
