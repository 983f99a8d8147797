// macOS plug-ins look up nothing through the factory's host context: the host does not set one.

#include "platform/host_context.hpp"

namespace tidewell_vsthost::platform {

bool factory_takes_host_context() noexcept { return false; }

}  // namespace tidewell_vsthost::platform
