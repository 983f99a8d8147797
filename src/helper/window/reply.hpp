#pragma once
// A single-use reply channel for one editor result: the main thread sends at most once; the serving
// thread waits for it until a deadline. A result sent after the waiter has gone is dropped quietly.

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/platform.hpp"

namespace tidewell_vsthost::helper::window {

// Success, or the error text of a failed window operation.
using EditorResult = std::expected<void, std::string>;

struct ReplyState;

// ReplySender: the sending end; owned by the EditorJob. Dropping it unsent tells the waiter that no
// result will come.
class ReplySender {
 public:
  explicit ReplySender(std::shared_ptr<ReplyState> state) noexcept : state_(std::move(state)) {}
  ReplySender(ReplySender&&) noexcept = default;
  ReplySender& operator=(ReplySender&&) = delete;
  ~ReplySender();

  // Main thread: hands over the one result; a second send is ignored. Never blocks for long.
  void send(EditorResult result);

 private:
  std::shared_ptr<ReplyState> state_;
};

// ReplyReceiver: the receiving end; owned by the serving thread for one request.
class ReplyReceiver {
 public:
  explicit ReplyReceiver(std::shared_ptr<ReplyState> state) noexcept : state_(std::move(state)) {}

  // Serving thread: the result once sent; nothing when the deadline passes first or the sending end
  // is dropped without a result.
  std::optional<EditorResult> wait_until(platform::UptimeClock::time_point deadline);

 private:
  std::shared_ptr<ReplyState> state_;
};

std::pair<ReplySender, ReplyReceiver> make_reply_channel();

}  // namespace tidewell_vsthost::helper::window
