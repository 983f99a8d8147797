#pragma once
// ErrorRelay: carries what a helper writes on its standard error to the parent's own (or nowhere), so
// that the helper never holds the parent's descriptor, which may be a terminal. Keeps the helper's
// sandbox line instead of passing it on. Owns the pipe's read end and its thread; owned by the
// Helper's running child, and goes after the process.

#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "posix/fd.hpp"

namespace tidewell_vsthost::client {

class ErrorRelay {
 public:
  ErrorRelay() = default;
  // Starts relaying from `from` (the read end of the helper's standard error) to descriptor 2, or
  // dropping it when `pass_on` is false. An empty `from` relays nothing.
  ErrorRelay(posix::Fd from, bool pass_on);
  ErrorRelay(const ErrorRelay&) = delete;
  ErrorRelay& operator=(const ErrorRelay&) = delete;
  // Stops the thread: what has arrived by then is relayed, the rest (a descendant of the helper may
  // hold the pipe open for ever) is not waited for.
  ~ErrorRelay();

  // Any thread: the walls the helper named in its sandbox line, once that line has arrived; empty
  // before, or when it is not sandboxed.
  std::string walls() const;

 private:
  // The relay's own thread.
  void relay(bool pass_on);
  void take(std::string& pending, bool pass_on, bool at_end);
  // The relay's thread: writes `text` to the parent's errors, dropping what waits past a stop.
  void write_out(std::string_view text);

  posix::Fd from_;
  posix::Fd stop_read_;
  posix::Fd stop_write_;
  mutable std::mutex mutex_;  // guards walls_ only (never taken on a block's path)
  std::string walls_;
  bool seen_walls_ = false;  // the relay's thread only
  std::thread thread_;
};

}  // namespace tidewell_vsthost::client
