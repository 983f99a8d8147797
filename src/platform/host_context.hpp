#pragma once
// Whether the platform's plug-ins expect the host application as the factory's host context
// (IPluginFactory3::setHostContext) before any class is made: on Linux they look up the run loop there.

namespace tidewell_vsthost::platform {

// Any thread; a constant of the platform.
bool factory_takes_host_context() noexcept;

}  // namespace tidewell_vsthost::platform
