#include "helper/descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace tidewell_vsthost::helper {

Fd private_copy_of(int fd) noexcept { return Fd(::fcntl(fd, F_DUPFD_CLOEXEC, 3)); }

void send_prints_to_stderr() noexcept {
  if (::dup2(STDERR_FILENO, STDOUT_FILENO) >= 0) return;
  const Fd null_fd(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  // Descriptor 1 must never keep pointing at the helper's output: closed is the last resort.
  if (!null_fd || ::dup2(null_fd.get(), STDOUT_FILENO) < 0) ::close(STDOUT_FILENO);
}

void take_stdin_from_null() noexcept {
  const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null_fd == STDIN_FILENO) {
    // Descriptor 0 was closed and open() reused it: it is /dev/null now, and stays open.
    (void)::fcntl(STDIN_FILENO, F_SETFD, 0);
    return;
  }
  const Fd owned(null_fd);
  // Descriptor 0 must never keep pointing at the helper's input: closed is the last resort.
  if (!owned || ::dup2(owned.get(), STDIN_FILENO) < 0) ::close(STDIN_FILENO);
}

}  // namespace tidewell_vsthost::helper
