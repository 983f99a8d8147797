#pragma once
// How `tidewell scan` shows its outcomes: a table for people, JSON lines for programs, and a summary.

#include <cstdio>
#include <string>
#include <vector>

#include "tools/scan/scan_outcome.hpp"

namespace tidewell_vsthost::tools {

// A table: one row per class (bundle, class, vendor, kinds) and one per failed bundle (its reason),
// each row marked when it came from the cache. Columns are padded to line up.
std::string scan_table(const std::vector<ScanOutcome>& outcomes);

// JSON lines: the helper's line for each class ({"path","cid","name","vendor","kinds"}) and, for each
// failed bundle, {"path": bundle, "failure": reason}.
std::string scan_json_lines(const std::vector<ScanOutcome>& outcomes);

// "12 bundles, 30 classes, 2 failed (10 from the cache)".
std::string scan_summary(const std::vector<ScanOutcome>& outcomes);

}  // namespace tidewell_vsthost::tools
