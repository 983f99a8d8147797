#pragma once
// Ctrl-C and termination requests: caught (on whichever thread the system picks) and only noted, so
// that a render stops between two blocks, ends its helper and removes its unfinished output.

namespace tidewell_vsthost::tools {

// Catches SIGINT and SIGTERM from now on. Main thread, at start-up.
void catch_interrupts();
// True once either has arrived. Any thread.
bool interrupted() noexcept;
// The exit status after an interrupt: 128 + the signal's number.
int interrupted_status() noexcept;

}  // namespace tidewell_vsthost::tools
