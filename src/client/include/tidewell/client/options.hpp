#pragma once
// How a Helper starts its child and how long each request may take.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <optional>

#include "tidewell/proto/limits.hpp"
#include "tidewell/client/sandbox.hpp"

namespace tidewell_vsthost::client {

// Where the helper's standard error goes (what it and the plug-in print there).
enum class HelperErrors { inherit, discard };

// The default deadlines of the requests the helper's main thread carries out (the editor, the
// parameters): longer than the helper's own wait for its main thread, so that the helper's answer
// ("… didn't answer in time") comes before the parent's deadline.
inline constexpr std::chrono::milliseconds MAIN_THREAD_REQUEST_DEADLINE{15000};
// The default time a helper is given to exit once its input is closed. Shorter than the helper's own
// grace for a stuck editor at its end: such a helper is ended rather than waited for.
inline constexpr std::chrono::milliseconds EXIT_DEADLINE{2000};

// Options: the helper program, the numbers it is started with, the deadlines and the change callback.
// A plain value; each Helper keeps its own copy.
struct Options {
  // The helper program; empty: found next to the calling program (see find_helper).
  std::filesystem::path helper;
  // The sample rate and the largest block the plug-in is prepared for. The helper holds the rate to
  // proto::MIN_RATE…MAX_RATE and the block to proto::MIN_BLOCK…MAX_BLOCK; longer blocks are sent in
  // pieces of that size.
  std::uint32_t rate = 48000;
  std::uint32_t max_block = 512;

  // Deadlines: past one, the helper is ended and the request fails with "it stopped answering".
  std::chrono::milliseconds start_deadline{10000};  // from starting it to its first frame
  std::chrono::milliseconds block_deadline{1000};   // one block
  std::chrono::milliseconds state_deadline{10000};  // fetching or restoring the state
  std::chrono::milliseconds editor_deadline = MAIN_THREAD_REQUEST_DEADLINE;     // opening or hiding the editor
  std::chrono::milliseconds parameter_deadline = MAIN_THREAD_REQUEST_DEADLINE;  // the parameter list and conversions
  std::chrono::milliseconds exit_deadline = EXIT_DEADLINE;  // for it to exit once its input is closed

  // The helper's standard error always reaches the parent through a pipe, never the parent's own
  // descriptor (a terminal there would be the plug-in's to read and type into): `inherit` passes what
  // arrives on to the parent's standard error, `discard` drops it.
  HelperErrors errors = HelperErrors::inherit;
  // The sandbox the helper enters before it loads the plug-in (the next start or restart).
  Sandbox sandbox;
  // Whether the plug-in's editor may open. In a sandbox, only then does the helper get the X display
  // (DISPLAY, XAUTHORITY) and reach its socket file; without it, opening the editor fails.
  bool editor = false;
  // For a live parent whose audio thread runs at real-time priority: the helper's serving thread runs
  // at this priority (1…99; on Linux SCHED_FIFO within the helper's RLIMIT_RTPRIO, on macOS the
  // time-constraint policy with the block period). Nothing: ordinary priority, whatever the parent's
  // environment says. A system that refuses it costs one line on the helper's standard error, never
  // the start.
  std::optional<int> realtime;

  // Called when the helper says the plug-in's state has changed (its editor was used): on the thread
  // making the request during which the notice arrived.
  std::function<void()> on_change;
};

}  // namespace tidewell_vsthost::client
