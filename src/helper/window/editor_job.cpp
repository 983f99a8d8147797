// Editor requests across the two threads: the serving thread posts and waits with a deadline; the
// main thread opens or hides the window and answers.

#include "helper/window/editor_job.hpp"

#include <future>
#include <utility>

#include "helper/window/window.hpp"
#include "platform/platform.hpp"

namespace tidewell_vsthost::helper::window {

void run_editor_job(EditorJob job) {
  EditorResult result;
  if (job.show) {
    result = open(*job.shared);
  } else {
    hide();
  }
  job.reply.send(std::move(result));
  // The job goes here: its reference to the instance, then the sending end.
}

std::expected<void, std::string> request_editor(const instance::SharedRef& shared, bool show) {
  auto [sender, receiver] = make_reply_channel();
  platform::dispatch_async([job = EditorJob{std::move(sender), shared, show}]() mutable { run_editor_job(std::move(job)); });
  // Measured on the uptime clock: time the computer spends asleep does not use the deadline up.
  const auto deadline = platform::UptimeClock::now() + EDITOR_DEADLINE;
  auto result = receiver.wait_until(deadline);
  if (!result) return std::unexpected<std::string>("its window didn't open in time");
  return std::move(*result);
}

bool close_editor_on_main_thread(std::chrono::milliseconds deadline) {
  std::promise<void> dropped;
  std::future<void> done = dropped.get_future();
  // Posted rather than run synchronously, so the wait can end: if the main thread never gets to it,
  // the task stays queued until the process ends.
  platform::dispatch_async([dropped = std::move(dropped)]() mutable {
    drop_editor();
    dropped.set_value();
  });
  return done.wait_for(deadline) == std::future_status::ready;
}

}  // namespace tidewell_vsthost::helper::window
