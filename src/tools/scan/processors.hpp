#pragma once
// How many bundles `tidewell scan` scans at once unless told.

namespace tidewell_vsthost::tools {

// The processors this process may run on (as nproc counts them on Linux), else all the machine has;
// at least 1. Any thread.
unsigned default_jobs();

}  // namespace tidewell_vsthost::tools
