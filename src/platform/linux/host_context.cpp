// Linux plug-ins built on the standard factory find the host's run loop through the factory's host
// context, so the host hands it over before making any class.

#include "platform/host_context.hpp"

namespace tidewell_vsthost::platform {

bool factory_takes_host_context() noexcept { return true; }

}  // namespace tidewell_vsthost::platform
