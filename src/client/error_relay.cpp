#include "error_relay.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <string_view>

#include "proto/sandbox.hpp"
#include "system.hpp"

namespace tidewell_vsthost::client {
namespace {

// At most this much per write once the parent's errors have room: a pipe takes it whole, so a write
// never blocks (a full pipe or a stopped terminal must not keep the relay from its stop).
constexpr std::size_t PIECE = 512;

}  // namespace

void ErrorRelay::write_out(std::string_view text) {
  while (!text.empty()) {
    pollfd watched[2] = {{STDERR_FILENO, POLLOUT, 0}, {stop_read_.get(), POLLIN, 0}};
    const int ready = ::poll(watched, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    // No room while stopping, or the parent's own errors are gone: what is left is dropped.
    if (ready <= 0 || (watched[0].revents & POLLOUT) == 0) return;
    const ssize_t n = ::write(STDERR_FILENO, text.data(), std::min(text.size(), PIECE));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

namespace {

// The most kept waiting for the end of a line before it is passed on anyway.
constexpr std::size_t LONGEST_LINE = 64 * 1024;

}  // namespace

ErrorRelay::ErrorRelay(posix::Fd from, bool pass_on) : from_(std::move(from)) {
  if (!from_ || !system::make_pipe(stop_read_, stop_write_)) return;
  thread_ = std::thread([this, pass_on] { relay(pass_on); });
}

ErrorRelay::~ErrorRelay() {
  if (!thread_.joinable()) return;
  const char stop = 0;
  while (::write(stop_write_.get(), &stop, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
}

std::string ErrorRelay::walls() const {
  const std::lock_guard lock(mutex_);
  return walls_;
}

void ErrorRelay::take(std::string& pending, bool pass_on, bool at_end) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = pending.find('\n', start);
    if (end == std::string::npos) break;
    const std::string_view line(pending.data() + start, end - start);
    if (line.starts_with(proto::SANDBOX_LINE) && !seen_walls_) {
      // The helper's own, written before any plug-in code runs; a later one is the plug-in's.
      seen_walls_ = true;
      const std::lock_guard lock(mutex_);
      walls_ = line.substr(proto::SANDBOX_LINE.size());
    } else if (pass_on) {
      write_out(std::string_view(pending.data() + start, end + 1 - start));
    }
    start = end + 1;
  }
  pending.erase(0, start);
  if ((at_end || pending.size() > LONGEST_LINE) && !pending.empty()) {
    if (pass_on) write_out(pending);
    pending.clear();
  }
}

void ErrorRelay::relay(bool pass_on) {
  std::string pending;
  char buffer[4096];
  bool stopping = false;
  int reads_left = 64;  // once stopping: a helper's descendant that keeps writing is not followed for ever
  for (;;) {
    pollfd watched[2] = {{from_.get(), POLLIN, 0}, {stop_read_.get(), POLLIN, 0}};
    // Once asked to stop, only what is there already is taken.
    const int ready = ::poll(watched, stopping ? 1 : 2, stopping ? 0 : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (!stopping && (watched[1].revents & POLLIN) != 0) {
      stopping = true;
      continue;
    }
    if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    const ssize_t n = ::read(from_.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || (stopping && --reads_left == 0)) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    take(pending, pass_on, false);
  }
  take(pending, pass_on, true);
}

}  // namespace tidewell_vsthost::client
