#pragma once
// Editor requests: the serving thread hands each one to the main thread as an EditorJob and waits
// for its one result, at most EDITOR_DEADLINE.

#include <chrono>
#include <expected>
#include <string>

#include "helper/instance/shared.hpp"
#include "helper/window/reply.hpp"
#include "proto/deadlines.hpp"

namespace tidewell_vsthost::helper::window {

inline constexpr std::chrono::seconds EDITOR_DEADLINE = proto::MAIN_THREAD_ANSWER;

// EditorJob: one editor request on its way to the main thread: the sending end of its reply channel,
// a reference of its own to the instance, and whether to open (else hide). Owned by the job once posted.
struct EditorJob {
  ReplySender reply;
  instance::SharedRef shared;
  bool show;
};

// Main thread, as posted work: opens or hides the window, sends the result; the job goes with it.
void run_editor_job(EditorJob job);

// Serving thread: posts the job (show = open, else hide) to the main queue and waits for the result;
// "its window didn't open in time" when none comes by the deadline. Never blocks past the deadline.
std::expected<void, std::string> request_editor(const instance::SharedRef& shared, bool show);

// How long the end of serving gives the main thread to drop the editor: a main thread stuck in a
// plug-in (or in an X server that stopped answering) must not keep the helper alive.
inline constexpr std::chrono::seconds DROP_EDITOR_DEADLINE = proto::END_GRACE;

// Serving thread, at the end of serving: has the main thread run drop_editor and waits until it has
// run or `deadline` has passed. True when it ran in time.
bool close_editor_on_main_thread(std::chrono::milliseconds deadline = DROP_EDITOR_DEADLINE);

}  // namespace tidewell_vsthost::helper::window
