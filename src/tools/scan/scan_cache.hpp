#pragma once
// The scan cache: each bundle's last result, kept while its library stays the same size and age.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/scan/scan_outcome.hpp"

namespace tidewell_vsthost::tools {

// BundleKey: what must be unchanged for a cached result to stand: the bundle's absolute path and its
// library's path, size and modification time (of the bundle path itself when it has no library).
struct BundleKey {
  std::string bundle;
  std::string library;
  std::uintmax_t size = 0;
  std::int64_t mtime_ns = 0;

  friend bool operator==(const BundleKey&, const BundleKey&) = default;
};

// The key of a bundle as it is now; nothing when the bundle is not there at all.
std::optional<BundleKey> key_of(const std::filesystem::path& bundle);

// The cache file: $XDG_CACHE_HOME/tidewell/scan.json, else ~/.cache/tidewell/scan.json.
std::filesystem::path scan_cache_file();

// ScanCache: the results read from the cache file, changed in memory and written back whole.
// Owned by the scan command; one thread.
class ScanCache {
 public:
  // Reads `file`; a missing file is an empty cache, and so is a damaged one, with a warning on
  // standard error (it is replaced at the next save).
  static ScanCache load(std::filesystem::path file);

  // The cached result for the bundle under exactly this key, marked as cached.
  std::optional<ScanOutcome> find(const BundleKey& key) const;
  void put(const BundleKey& key, const ScanOutcome& outcome);
  // Writes the file (without the bundles that are gone) through a temporary beside it and a rename, so
  // no reader sees half of it. The reason when it could not.
  std::optional<std::string> save() const;

 private:
  // Entry: one bundle's key and result.
  // A plain value kept in entries_.
  struct Entry {
    BundleKey key;
    ScanOutcome outcome;
  };
  std::filesystem::path file_;
  std::map<std::string, Entry> entries_;  // by absolute bundle path
};

}  // namespace tidewell_vsthost::tools
