#pragma once
// The parent's real-time request, read from the environment (the command line stays as it is):
//   TIDEWELL_REALTIME   unset, empty or "off": the serving thread runs at ordinary priority; a number
//                       from 1 to 99: it runs at that real-time priority (see platform/realtime.hpp)
// Asked for, never required: what cannot be granted is said in one line on standard error, and the
// helper serves on at ordinary priority.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace tidewell_vsthost::helper {

// Any thread: the request `value` (the variable's text) makes for blocks of `max_block` at `rate`:
// nothing for off; the reason, "TIDEWELL_REALTIME is \"…\", not off or a priority from 1 to 99", for
// anything else.
std::expected<std::optional<platform::RealtimeRequest>, std::string> realtime_request_of(
    std::string_view value, std::uint32_t rate, std::size_t max_block);

// RealtimePlan: what the serving thread asks for, and the broker it may ask (prepared before the
// sandbox). Moved from the main thread to the serving thread, once.
struct RealtimePlan {
  platform::RealtimeRequest request;
  platform::RealtimeBroker broker;
};

// Main thread, before the sandbox and before any thread starts: reads TIDEWELL_REALTIME and prepares
// the process for it (platform::prepare_realtime). A value it cannot mean is said on standard error
// here, and nothing is asked for.
std::optional<RealtimePlan> prepare_realtime_from_environment(std::uint32_t rate, std::size_t max_block);

// Serving thread, first of all: takes the real-time priority asked for, and lets the broker go; when
// it is not granted as asked, one line on standard error says what it got instead.
void become_realtime(RealtimePlan plan);

}  // namespace tidewell_vsthost::helper
