/*
 * Renders the same outcomes as a table, as JSON lines or as a one-line summary, keeping their
 * order. Each function tests outcome.classes before reading it, because a failed outcome holds a
 * reason there instead of a list.
 */
#include "tools/scan/scan_report.hpp"

#include <nlohmann/json.hpp>

#include "proto/scan_line.hpp"
#include "tools/common/table.hpp"
#include "tools/common/text.hpp"

namespace tidewell_vsthost::tools {
namespace {

// Indent -1 keeps the object on one line, and the replace handler substitutes invalid UTF-8, as a
// path may contain, where the default would throw.
std::string dumped(const nlohmann::ordered_json& line) { return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace); }

}  // namespace

std::string scan_table(const std::vector<ScanOutcome>& outcomes) {
  std::vector<std::vector<std::string>> rows{{"BUNDLE", "CLASS", "VENDOR", "KINDS", ""}};
  for (const ScanOutcome& outcome : outcomes) {
    const std::string bundle = printable(outcome.bundle.string());
    const std::string from = outcome.cached ? "(cached)" : "";
    if (!outcome.classes) {
      rows.push_back({bundle, "FAILED: " + printable(outcome.classes.error()), "", "", from});
      continue;
    }
    // Without this row a bundle that loaded but has no classes would vanish from the table.
    if (outcome.classes->empty()) rows.push_back({bundle, "(no effects)", "", "", from});
    for (const client::EffectInfo& effect : *outcome.classes) {
      rows.push_back({bundle, printable(effect.name), printable(effect.vendor), printable(effect.kinds), from});
    }
  }
  return table_text(rows);
}

std::string scan_json_lines(const std::vector<ScanOutcome>& outcomes) {
  std::string lines;
  for (const ScanOutcome& outcome : outcomes) {
    if (!outcome.classes) {
      lines += dumped({{"path", outcome.bundle.string()}, {"failure", outcome.classes.error()}}) + "\n";
      continue;
    }
    // No newline is added here, so scan_line must end its own line. An empty class list writes
    // nothing.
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
    // A cached failure counts in both figures: a fresh bundle with 2 classes, a cached one with 1
    // and a cached failure make 3 bundles, 3 classes, 1 failed, 2 from the cache.
    if (outcome.cached) ++cached;
  }
  return count_text(outcomes.size()) + (outcomes.size() == 1 ? " bundle, " : " bundles, ") + count_text(classes) +
         (classes == 1 ? " class, " : " classes, ") + count_text(failed) + " failed (" + count_text(cached) +
         " from the cache)";
}

}  // namespace tidewell_vsthost::tools
