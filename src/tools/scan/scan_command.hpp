#pragma once
// `tidewell scan`: its arguments and the run that lists every effect of the bundles found.

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "tools/common/command.hpp"

namespace tidewell_vsthost::tools {

// ScanArgs: the command line of `tidewell scan` as given.
// A plain value CLI11 fills in.
struct ScanArgs {
  std::vector<std::string> paths;
  unsigned jobs = 0;  // 0: the number of processors
  double timeout_seconds = 15.0;
  bool json = false;
  bool rescan = false;
  std::string helper;
  bool no_sandbox = false;
};

// Adds the `scan` command and its options to `app`.
Command add_scan_command(CLI::App& app);

// Runs the command: the exit status (0 every bundle listed, 1 some failed or a given path is not
// there, 128 + n when interrupted by signal n).
int run_scan(const ScanArgs& args);

}  // namespace tidewell_vsthost::tools
