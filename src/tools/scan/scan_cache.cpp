/*
 * Remembers scan results in a JSON file, each valid only while its bundle's key stays equal. A run
 * loads the file, asks find with a key made by key_of, puts fresh results under the same key and
 * saves. Between load and save everything lives in entries_, which holds one entry per absolute
 * bundle path. The writing helpers and load must agree on the layout, and a change to it needs a
 * new CACHE_VERSION.
 */
#include "tools/scan/scan_cache.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "bundle/library.hpp"
#include "proto/scan_line.hpp"
#include "tools/common/atomic_file.hpp"
#include "tools/common/whole_file.hpp"

namespace tidewell_vsthost::tools {
namespace fs = std::filesystem;
using nlohmann::json;
namespace {

// Raised whenever the layout below changes: an older file is then simply not used.
constexpr int CACHE_VERSION = 1;

// A class is kept under the scan line's own keys.
json effect_json(const client::EffectInfo& effect) {
  json line = json::object();
  for (const proto::ScanKey& member : proto::SCAN_KEYS) line[std::string(member.key)] = effect.*member.field;
  return line;
}

// The mirror of effect_json, over the same SCAN_KEYS. A missing key or a value that is not a
// string throws a json exception, which load catches.
client::EffectInfo effect_from(const json& line) {
  client::EffectInfo effect;
  for (const proto::ScanKey& member : proto::SCAN_KEYS) {
    effect.*member.field = line.at(std::string(member.key)).get<std::string>();
  }
  return effect;
}

// An entry gets either "classes" or "failure", and load tells them apart by the presence of
// "failure". "bundle" is the absolute path used for lookup, while "path" is the bundle as the
// outcome names it.
json entry_json(const BundleKey& key, const ScanOutcome& outcome) {
  json entry{{"bundle", key.bundle}, {"library", key.library}, {"size", key.size}, {"mtime_ns", key.mtime_ns},
             {"path", outcome.bundle.string()}};
  if (outcome.classes) {
    json classes = json::array();
    for (const auto& effect : *outcome.classes) classes.push_back(effect_json(effect));
    entry["classes"] = std::move(classes);
  } else {
    entry["failure"] = outcome.classes.error();
  }
  return entry;
}

void warn(const std::string& message) { std::fprintf(stderr, "tidewell: %s\n", message.c_str()); }

}  // namespace

std::optional<BundleKey> key_of(const fs::path& bundle) {
  std::error_code error;
  // Relative and dotted spellings of one bundle come to the same key this way; symbolic links are
  // not resolved.
  const fs::path absolute = fs::absolute(bundle, error).lexically_normal();
  if (error) return std::nullopt;
  // The library the helper would load, by the helper's own rule.
  const std::optional<std::string> library = bundle::library_of(absolute.string());
  const fs::path watched = library ? fs::path(*library) : absolute;
  const auto changed = fs::last_write_time(watched, error);
  if (error) return std::nullopt;
  // A watched path that is not a regular file, such as a bundle folder without a library, gets
  // size 0, so only its modification time can show a change.
  const std::uintmax_t size = fs::is_regular_file(watched, error) ? fs::file_size(watched, error) : 0;
  if (error) return std::nullopt;
  return BundleKey{absolute.string(), library.value_or(std::string()), size,
                   std::chrono::duration_cast<std::chrono::nanoseconds>(changed.time_since_epoch()).count()};
}

fs::path scan_cache_file() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // The base directory rules ask for an absolute path; anything else is ignored.
  if (xdg != nullptr && *xdg == '/') return fs::path(xdg) / "tidewell" / "scan.json";
  const char* home = std::getenv("HOME");
  return fs::path(home != nullptr && *home != '\0' ? home : ".") / ".cache" / "tidewell" / "scan.json";
}

ScanCache ScanCache::load(fs::path file) {
  ScanCache cache;
  cache.file_ = std::move(file);
  const auto text = read_whole_file(cache.file_);
  // A file that cannot be opened, as on a first run, gives an empty cache without a warning.
  if (!text && text.error() == ReadFailure::cannot_open) return cache;
  if (!text) {
    warn("ignoring the damaged scan cache " + cache.file_.string() + " (it cannot be read); every bundle is scanned");
    return cache;
  }
  try {
    const json document = json::parse(*text);
    // Another version is not damage, so it is passed over silently; a missing version throws and
    // is warned about below.
    if (document.at("version").get<int>() != CACHE_VERSION) return cache;
    for (const json& item : document.at("bundles")) {
      Entry entry;
      entry.key = BundleKey{item.at("bundle").get<std::string>(), item.at("library").get<std::string>(),
                            item.at("size").get<std::uintmax_t>(), item.at("mtime_ns").get<std::int64_t>()};
      entry.outcome.bundle = item.at("path").get<std::string>();
      entry.outcome.cached = true;
      if (item.contains("failure")) {
        entry.outcome.classes = std::unexpected(item.at("failure").get<std::string>());
      } else {
        std::vector<client::EffectInfo> classes;
        for (const json& line : item.at("classes")) classes.push_back(effect_from(line));
        entry.outcome.classes = std::move(classes);
      }
      // Should the file list a bundle twice, the later item wins.
      cache.entries_.insert_or_assign(entry.key.bundle, std::move(entry));
    }
  } catch (const json::exception& error) {
    warn("ignoring the damaged scan cache " + cache.file_.string() + " (" + error.what() + "); every bundle is scanned");
    // Entries read before the error are dropped as well, so a partly read cache is never used.
    cache.entries_.clear();
  }
  return cache;
}

std::optional<ScanOutcome> ScanCache::find(const BundleKey& key) const {
  const auto found = entries_.find(key.bundle);
  // A changed library still finds its bundle's entry but fails the key comparison; the next put
  // for that bundle then replaces the entry.
  if (found == entries_.end() || !(found->second.key == key)) return std::nullopt;
  return found->second.outcome;
}

void ScanCache::put(const BundleKey& key, const ScanOutcome& outcome) {
  Entry entry{key, outcome};
  // Only the stored copy is marked, so the caller's outcome still counts as fresh in this run's
  // report.
  entry.outcome.cached = true;
  entries_.insert_or_assign(key.bundle, std::move(entry));
}

std::optional<std::string> ScanCache::save() const {
  json bundles = json::array();
  for (const auto& [path, entry] : entries_) {
    // Bundles removed since are forgotten, so the file does not grow with every bundle ever seen.
    std::error_code error;
    // The link itself is checked, not its target, so a bundle that is a dangling link keeps its
    // entry.
    if (fs::exists(fs::symlink_status(path, error))) bundles.push_back(entry_json(entry.key, entry.outcome));
  }
  // The helper writes UTF-8 only; should a stray byte get through, it is replaced rather than lost with the file.
  const std::string text = json{{"version", CACHE_VERSION}, {"bundles", std::move(bundles)}}.dump(
                               -1, ' ', false, json::error_handler_t::replace) + "\n";
  return write_atomically(file_, text);
}

}  // namespace tidewell_vsthost::tools
