#pragma once
// The moves that keep a plug-in's prints away from the helper's own output, and the private
// copies of its standard descriptors. Main thread, at start-up, before any plug-in code is loaded.

#include "posix/fd.hpp"

namespace tidewell_vsthost::helper {

using posix::Fd;

// A close-on-exec copy of fd numbered 3 or above, so that nothing done to the standard descriptors
// can replace it; invalid when fd is not open.
Fd private_copy_of(int fd) noexcept;

// Points descriptor 1 at standard error, or at /dev/null when there is no standard error, so that
// whatever a plug-in prints lands there instead of in the helper's own output.
void send_prints_to_stderr() noexcept;

// Points descriptor 0 at /dev/null (or leaves it closed), so that a plug-in reading its standard
// input cannot take the helper's input.
void take_stdin_from_null() noexcept;

}  // namespace tidewell_vsthost::helper
