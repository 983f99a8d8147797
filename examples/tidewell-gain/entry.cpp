// The module's exported entry points, the only symbols it exports.

#include <mutex>

#include "factory.hpp"

namespace {

// Entry and exit calls come in pairs; only the count is kept, since the module needs no set-up of its own.
std::mutex entry_mutex;
int entry_count = 0;

}  // namespace

extern "C" {

[[gnu::visibility("default")]] bool ModuleEntry(void* handle) {
  (void)handle;  // the library handle; nothing in the module needs it yet
  const std::lock_guard lock(entry_mutex);
  ++entry_count;
  return true;
}

// False for an exit without a matching entry.
[[gnu::visibility("default")]] bool ModuleExit() {
  const std::lock_guard lock(entry_mutex);
  if (entry_count == 0) return false;
  --entry_count;
  return true;
}

// A new factory; its one reference belongs to the caller. Null when memory is exhausted.
[[gnu::visibility("default")]] vst3::IPluginFactory* GetPluginFactory() {
  return tidewell_gain::make<tidewell_gain::Factory>().detach();
}

}  // extern "C"
