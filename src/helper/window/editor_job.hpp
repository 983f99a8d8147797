#pragma once
// Editor requests: the serving thread hands each one to the main thread as an EditorJob and waits
// for its one result, at most EDITOR_DEADLINE.

#include <chrono>
#include <expected>
#include <string>

#include "helper/instance/shared.hpp"
#include "helper/window/reply.hpp"

namespace tidewell_vsthost::helper::window {

inline constexpr std::chrono::seconds EDITOR_DEADLINE{10};

// EditorJob: one editor request on its way to the main thread: the sending end of its reply channel,
// a reference to Shared of its own, and whether to open (else hide). Owned by the job once posted.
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

// Serving thread, at the end of serving: runs drop_editor on the main thread and waits until it has run.
void close_editor_on_main_thread();

}  // namespace tidewell_vsthost::helper::window
