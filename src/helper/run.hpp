#pragma once
// The run command: host one effect instance and serve the frame protocol on standard input and output.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "helper/realtime_env.hpp"
#include "platform/platform.hpp"

namespace tidewell_vsthost::helper {

// Main thread (required). Returns the exit status; in normal operation the process ends from the
// serving thread instead. `rate` and `max_block` arrive already clamped. With `realtime`, the serving
// thread takes that real-time priority (prepared by the caller before the sandbox) before the plug-in
// is loaded.
int run(const std::string& bundle, const std::string& class_id, std::uint32_t rate, std::size_t max_block,
        std::optional<RealtimePlan> realtime = std::nullopt);

}  // namespace tidewell_vsthost::helper
