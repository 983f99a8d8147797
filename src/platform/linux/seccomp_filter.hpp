#pragma once
// The seccomp filter of the sandbox: system calls a plug-in has no business making answer EPERM (so
// plug-ins fail softly rather than being killed); everything else is allowed.

namespace tidewell_vsthost::platform::linux_sandbox {

// Main thread, before any other thread exists, with no_new_privs set: loads the filter onto this
// process; it covers every thread and child started afterwards. False when it could not be loaded.
bool load_seccomp_filter() noexcept;

}  // namespace tidewell_vsthost::platform::linux_sandbox
