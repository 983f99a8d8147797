// The editor reply channel: one shared slot behind a mutex and a condition variable.

#include "helper/window/reply.hpp"

#include <condition_variable>
#include <mutex>

namespace tidewell_vsthost::helper::window {

// ReplyState: the slot both ends share (std::shared_ptr); whichever end goes last frees it.
struct ReplyState {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<EditorResult> result;
  bool sender_gone = false;
};

std::pair<ReplySender, ReplyReceiver> make_reply_channel() {
  auto state = std::make_shared<ReplyState>();
  return {ReplySender(state), ReplyReceiver(state)};
}

void ReplySender::send(EditorResult result) {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->result || state_->sender_gone) return;
    state_->result = std::move(result);
  }
  state_->changed.notify_all();
}

ReplySender::~ReplySender() {
  if (!state_) return;  // moved from
  {
    std::lock_guard lock(state_->mutex);
    state_->sender_gone = true;
  }
  state_->changed.notify_all();
}

std::optional<EditorResult> ReplyReceiver::wait_until(platform::UptimeClock::time_point deadline) {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait_until(lock, deadline, [&] { return state_->result.has_value() || state_->sender_gone; });
  return std::move(state_->result);
}

}  // namespace tidewell_vsthost::helper::window
