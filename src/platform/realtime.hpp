#pragma once
// Real-time scheduling for the serving thread, when the parent asks: what the process arranges before
// the sandbox closes, and the policy the serving thread gives itself. Linux: SCHED_FIFO within
// RLIMIT_RTPRIO, else the system's real-time broker; macOS: the Mach time-constraint policy with the
// block period.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tidewell_vsthost::platform {

// RealtimeRequest: the priority the parent asked for (1…99, Linux's SCHED_FIFO range; macOS has no
// priority for it and takes the block period instead) and the block period the thread serves.
// A plain value.
struct RealtimeRequest {
  int priority = 0;
  std::uint32_t rate = 48000;      // samples per second
  std::size_t max_block = 512;     // samples per block at most
};

// The lowest and highest priority a parent may ask for.
inline constexpr int LOWEST_REALTIME_PRIORITY = 1;
inline constexpr int HIGHEST_REALTIME_PRIORITY = 99;

// RealtimeBroker: a connection to the system's real-time broker, opened before the sandbox closes the
// way to it, for the serving thread to ask once. Each port defines the connection and its closing
// (macOS has none: it never makes one). Owned by one thread at a time; closed when it goes.
struct RealtimeBrokerConnection;
struct CloseRealtimeBroker {
  void operator()(RealtimeBrokerConnection* connection) const noexcept;
};
using RealtimeBroker = std::unique_ptr<RealtimeBrokerConnection, CloseRealtimeBroker>;

// Main thread, before the sandbox and before any other thread exists. Linux: raises RLIMIT_RTPRIO to
// the priority as far as the process may (the soft limit up to the hard one; the hard one too while
// the process still has the privilege to), so that the serving thread can take it later without a
// capability, which the sandbox drops; gives the main thread back its ordinary policy when it
// inherited a real-time one from the parent; and, when the limit stays below the priority, connects
// to the real-time broker (RealtimeKit on the system bus), if the system has one. macOS: nothing.
RealtimeBroker prepare_realtime(const RealtimeRequest& request) noexcept;

// Serving thread, once, before it serves (and, when it holds a broker, before any plug-in code runs):
// makes the calling thread, and only it, real-time (threads it starts later start ordinary), asking
// `broker` when the process may not take the priority itself; the broker is closed on return. Nothing when granted as asked;
// else what happened instead, in words to follow "real-time priority N ", e.g. "refused (…): serving
// at ordinary priority".
std::optional<std::string> make_calling_thread_realtime(const RealtimeRequest& request, RealtimeBroker broker = {});

}  // namespace tidewell_vsthost::platform
