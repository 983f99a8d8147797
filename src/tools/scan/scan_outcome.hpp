#pragma once
// What scanning one bundle came to: its effect classes or why it listed none.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "tidewell/client/scan.hpp"

namespace tidewell_vsthost::tools {

// ScanOutcome: one bundle's result, fresh from its helper or taken from the cache.
// A plain value.
struct ScanOutcome {
  std::filesystem::path bundle;
  // The classes, or the reason as people read it ("timed out", "it crashed (segmentation fault)", ...).
  std::expected<std::vector<client::EffectInfo>, std::string> classes;
  bool cached = false;
  // The failure was this machine's, not the bundle's (no helper could be started): never cached.
  bool transient = false;
};

}  // namespace tidewell_vsthost::tools
