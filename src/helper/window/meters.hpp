#pragma once
// The editor's meters: the output parameter values the processor reported reach the controller only
// while someone can see them, pulled on the main thread at display rate. Blocks never wake anyone.

#include <chrono>
#include <memory>

#include "helper/instance/output_values.hpp"
#include "platform/platform.hpp"

namespace tidewell_vsthost::helper::window {

// About 30 deliveries a second: smooth to the eye, and little work for the main thread.
inline constexpr std::chrono::milliseconds METER_INTERVAL{33};

// Main thread: gives the controller what is stored now, then again on every tick of the returned
// timer, which runs until it is let go.
platform::RepeatingTimer pull_meters(std::shared_ptr<instance::OutputValues> values);

}  // namespace tidewell_vsthost::helper::window
