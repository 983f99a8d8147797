#pragma once
// The scan command: load one bundle and print one report line per audio effect class it offers.

#include <string>

namespace tidewell_vsthost::helper {

// Main thread. Returns the exit status: 0 after the report, 1 when the bundle fails to load.
int scan(const std::string& bundle_path);

}  // namespace tidewell_vsthost::helper
