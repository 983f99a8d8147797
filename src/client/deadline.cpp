/*
 * Bounds poll() by a steady-clock deadline, working out the time left again on each pass so that
 * an interrupted wait is not lengthened.
 */
#include "deadline.hpp"

#include <poll.h>

#include <cerrno>
#include <climits>

namespace tidewell_vsthost::client {

int poll_timeout(Deadline until) noexcept {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
  // A negative timeout would make poll() wait for ever, so a passed deadline gives 0.
  if (left <= 0) return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

bool wait_for(int fd, bool write, Deadline until) noexcept {
  for (;;) {
    pollfd p{fd, static_cast<short>(write ? POLLOUT : POLLIN), 0};
    const int ready = ::poll(&p, 1, poll_timeout(until));
    if (ready > 0) return true;
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return true;  // let the read or write itself report the error
    if (Clock::now() >= until) return false;
  }
}

}  // namespace tidewell_vsthost::client
