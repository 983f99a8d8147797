// Closing descriptors.

#include "posix/fd.hpp"

#include <unistd.h>

#include <cerrno>

namespace tidewell_vsthost::posix {

void Fd::reset() noexcept {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

bool Fd::close() noexcept {
  // The field is emptied before the close, so the destructor cannot close the same number again.
  const int fd = std::exchange(fd_, -1);
  return ::close(fd) == 0 || errno == EINTR;
}

}  // namespace tidewell_vsthost::posix
