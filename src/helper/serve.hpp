#pragma once
// The serve loop: the serving thread's body. Reads one request frame at a time from the protocol's
// input, answers each with exactly one reply (and at most one change notice after a block reply).

#include "helper/io.hpp"
#include "helper/instance/shared.hpp"

namespace tidewell_vsthost::helper {

// Serving thread: answers requests until the input ends, a read or write fails or a request
// announces more than MAX_FRAME bytes; returns then, with the output flushed as far as it goes.
void serve_requests(const instance::SharedRef& shared, Input& in, Output& out);

// Serving thread: the whole serving life. serve_requests; then the protocol descriptors are closed
// (the parent sees end of output at once), the main thread gets up to DROP_EDITOR_DEADLINE to close
// the editor, and the process ends with status 0 through _exit, since the main thread and the
// plug-in's threads still run. The instance is not torn down. Never returns.
[[noreturn]] void serve(instance::SharedRef shared, ProtocolDescriptors fds);

}  // namespace tidewell_vsthost::helper
