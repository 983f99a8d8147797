#pragma once
// The editor's meters: the output parameter values the processor reported reach the controller only
// while someone can see them, pulled on the main thread at display rate, and with them the values of
// the parameters the parent moves, so the editor follows its automation. Blocks never wake anyone.

#include <chrono>
#include <memory>

#include "helper/instance/instance.hpp"
#include "platform/platform.hpp"

namespace tidewell_vsthost::helper::window {

// About 30 deliveries a second: smooth to the eye, and little work for the main thread.
inline constexpr std::chrono::milliseconds METER_INTERVAL{33};

// Main thread: gives the instance's controller what is stored now, then again on every tick of the
// returned timer, which runs until it is let go (and keeps what it pulls from alive until then).
// An empty timer for an instance without a controller.
platform::RepeatingTimer pull_meters(const instance::Instance& instance);

}  // namespace tidewell_vsthost::helper::window
