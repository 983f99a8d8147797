/*
 * Defines the scan subcommand and carries it out: paths become bundles, the cache answers for
 * those it knows, the pool scans the rest, and the merged outcomes are printed and turned into an
 * exit status. In run_scan, outcomes and keys run parallel to search.bundles, so an index means
 * the same bundle in all three. The cache is saved before printing, so results survive a closed
 * output pipe.
 */
#include "tools/scan/scan_command.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

#include "tidewell/client/locate.hpp"
#include "tools/common/complain.hpp"
#include "tools/common/effect_options.hpp"
#include "tools/common/interrupt.hpp"
#include "tools/common/sandbox_choice.hpp"
#include "tools/scan/bundle_search.hpp"
#include "tools/scan/processors.hpp"
#include "tools/scan/scan_cache.hpp"
#include "tools/scan/scan_pool.hpp"
#include "tools/scan/scan_report.hpp"

namespace tidewell_vsthost::tools {
namespace fs = std::filesystem;
namespace {


// Writes the whole text to standard output; false when it could not (a closed pipe).
bool print(const std::string& text) {
  // Output is buffered, so a write error may show only at the flush; both have to succeed.
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

}  // namespace

Command add_scan_command(CLI::App& app) {
  // The options refer to these fields and are filled in at parsing, after this function has
  // returned. The callback's shared pointer keeps them alive, so the Command must be kept until
  // parsing and the run are over.
  auto args_held = std::make_shared<ScanArgs>();
  ScanArgs& args = *args_held;
  CLI::App* scan = app.add_subcommand("scan", "List the effects of VST 3 bundles, each loaded by a helper of its own");
  scan->footer(
      "Each PATH is a bundle (.vst3) or a folder searched for bundles at any depth. Without PATH: the\n"
      "system's VST 3 folders and those of VST3_PATH. A bundle that crashes, hangs or\n"
      "refuses to load is reported and the scan goes on. Results are remembered in the cache folder\n"
      "($XDG_CACHE_HOME/tidewell, else ~/.cache/tidewell) until the bundle's library changes.");
  scan->add_option("PATH", args.paths, "Bundles, or folders to search for bundles");
  scan->add_option("-j,--jobs", args.jobs, "Bundles scanned at once (default: the number of processors)")
      ->check(CLI::Range(1u, 1024u));
  scan->add_option("--timeout", args.timeout_seconds, "Seconds one bundle may take before it counts as timed out")
      ->check(CLI::Range(0.01, 3600.0))
      ->capture_default_str();
  scan->add_flag("--json", args.json, "Write JSON lines (one per class, one per failed bundle) instead of a table");
  scan->add_flag("--rescan", args.rescan, "Scan every bundle again, whatever the cache holds");
  add_helper_option(*scan, args.helper);
  add_sandbox_flag(*scan, args.no_sandbox);
  return Command{scan, [args_held] { return run_scan(*args_held); }};
}

int run_scan(const ScanArgs& args) {
  // Also passed on as `required`: an absent path fails the run only if the user named it.
  const bool given = !args.paths.empty();
  const std::vector<fs::path> paths = given ? std::vector<fs::path>(args.paths.begin(), args.paths.end()) : default_plugin_folders();
  const auto helper = helper_or_complain(args.helper);
  if (!helper) return 1;
  const BundleSearch search = find_bundles(paths, given);
  for (const std::string& missing : search.missing) complain(missing + " is neither a bundle nor a folder");

  ScanCache cache = ScanCache::load(scan_cache_file());
  std::vector<ScanOutcome> outcomes(search.bundles.size());
  std::vector<std::optional<BundleKey>> keys(search.bundles.size());
  std::vector<fs::path> to_scan;
  std::vector<std::size_t> to_scan_at;
  for (std::size_t i = 0; i < search.bundles.size(); ++i) {
    keys[i] = key_of(search.bundles[i]);
    // A bundle without a key cannot be looked up and is scanned on every run. --rescan skips only
    // the lookup; the fresh results still replace the cached ones.
    std::optional<ScanOutcome> cached = keys[i] && !args.rescan ? cache.find(*keys[i]) : std::nullopt;
    if (cached) {
      outcomes[i] = std::move(*cached);
      // The same bundle may have been named another way (relative, through ..) when it was cached.
      outcomes[i].bundle = search.bundles[i];
      if (outcomes[i].classes) {
        // Each class carries its own copy of the path, which would otherwise keep the earlier
        // spelling.
        for (client::EffectInfo& effect : *outcomes[i].classes) effect.path = search.bundles[i].string();
      }
    } else {
      to_scan.push_back(search.bundles[i]);
      to_scan_at.push_back(i);
    }
  }

  // Rounding to whole milliseconds cannot give a zero deadline from the command line: the smallest
  // accepted timeout, 0.01 s, becomes 10 ms.
  const ScanPlan plan{args.jobs == 0 ? default_jobs() : args.jobs,
                      std::chrono::milliseconds(std::llround(args.timeout_seconds * 1000.0)), *helper,
                      tool_sandbox(args.no_sandbox, {})};
  std::vector<ScanOutcome> fresh = scan_all(to_scan, plan);
  // Fresh outcomes come in the order of to_scan. With bundles A, B, C and B cached, to_scan_at is
  // {0, 2}, so fresh[1] goes to outcomes[2].
  for (std::size_t n = 0; n < fresh.size(); ++n) outcomes[to_scan_at[n]] = std::move(fresh[n]);

  bool changed = false;
  for (const std::size_t i : to_scan_at) {
    // Failures of the bundle itself are cached like successes; transient ones are not, so the next
    // run tries again. The key dates from before the scan, so a library replaced meanwhile no
    // longer matches it next time.
    if (!keys[i] || outcomes[i].transient) continue;
    cache.put(*keys[i], outcomes[i]);
    changed = true;
  }
  if (changed) {
    if (const auto failed = cache.save()) complain("the scan cache was not saved: " + *failed);
  }

  // What confined the helpers (the kernel's offer; nothing when none was asked for).
  const std::string summary = scan_summary(outcomes) + "; sandbox: " +
                              (args.no_sandbox ? std::string("off") : client::sandbox_offered());
  const bool printed = args.json ? print(scan_json_lines(outcomes)) : print(scan_table(outcomes) + summary + "\n");
  // JSON lines stay all JSON; the summary goes where people look.
  if (args.json) std::fprintf(stderr, "%s\n", summary.c_str());
  if (!printed) {
    complain("couldn't write the list to standard output");
    return 1;
  }
  // This comes before the failure check because bundles skipped by an interrupt carry a failure
  // and would turn the status into 1.
  if (interrupted()) return interrupted_status();
  const bool any_failed = std::any_of(outcomes.begin(), outcomes.end(), [](const ScanOutcome& o) { return !o.classes; });
  return any_failed || !search.missing.empty() ? 1 : 0;
}

}  // namespace tidewell_vsthost::tools
