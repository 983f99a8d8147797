#pragma once
// Scanning many bundles at once, each by its own helper, none able to stop the others.

#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include "tidewell/client/sandbox.hpp"

#include "tools/scan/scan_outcome.hpp"

namespace tidewell_vsthost::tools {

// ScanPlan: how the bundles are scanned: how many at once, each one's deadline, the helper.
// A plain value.
struct ScanPlan {
  unsigned jobs = 1;                      // helpers at once
  std::chrono::milliseconds deadline{15000};  // per bundle; past it the helper is ended: "timed out"
  std::filesystem::path helper;           // empty: found next to this program
  client::Sandbox sandbox;                // the helpers' sandbox
};

// Scans every bundle (up to plan.jobs at a time) and gives one outcome per bundle, in the bundles'
// order. Each helper is ended by its deadline at the latest, so this always returns. After an
// interrupt no more helpers are started; the bundles left get "not scanned (interrupted)".
std::vector<ScanOutcome> scan_all(const std::vector<std::filesystem::path>& bundles, const ScanPlan& plan);

// The reason shown for a failed scan.
std::string reason_text(const client::Failure& failure);

}  // namespace tidewell_vsthost::tools
