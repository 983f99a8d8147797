#pragma once
// The system's real-time broker (RealtimeKit, on the system D-Bus): where the process's own limits
// give it no real-time priority, the broker may make one of its threads real-time on its behalf. The
// broker grants SCHED_RR at most at its MaxRealtimePriority, and only to a process whose
// RLIMIT_RTTIME is at most its RTTimeUSecMax (so that a runaway thread is stopped by the kernel).
//   DBUS_SYSTEM_BUS_ADDRESS   the bus to ask on (D-Bus's own variable); else the system bus's socket

#include <cstdint>
#include <expected>
#include <string>

#include "platform/realtime.hpp"

namespace tidewell_vsthost::platform {

// Main thread, before the sandbox: a connection to the broker, with what it grants; null when there
// is no system bus or no broker on it. Each call into the bus waits at most BROKER_ANSWER.
RealtimeBroker connect_realtime_broker() noexcept;

// Any thread: the highest priority the broker grants.
int highest_priority_of(const RealtimeBrokerConnection& broker) noexcept;

// Serving thread, on its own behalf: lowers RLIMIT_RTTIME to what the broker requires and asks it to
// make the calling thread real-time at `priority`, or at the broker's highest when that is lower. The
// priority granted, or the broker's answer when it refuses.
std::expected<int, std::string> ask_realtime_broker(RealtimeBrokerConnection& broker, int priority);

}  // namespace tidewell_vsthost::platform
