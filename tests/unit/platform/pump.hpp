#pragma once
// Driving the main loop by hand on the test's thread (gtest runs tests on the main thread), until
// something holds or for a while.

#include <chrono>
#include <functional>

#include "platform/linux/main_loop.hpp"

namespace platform_test {

// Turns the main loop (on the test's thread, the main one) until `done` holds or `limit` passes.
inline bool pump_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    tidewell_vsthost::platform::linux_loop::run_once(std::chrono::milliseconds(10));
  }
}

// Turns the main loop for a while (to give unwanted callbacks their chance to show).
inline void pump_for(std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    tidewell_vsthost::platform::linux_loop::run_once(std::chrono::milliseconds(5));
  }
}

}  // namespace platform_test
