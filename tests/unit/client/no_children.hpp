#pragma once
// Whether this test process has any child left, running or waiting to be reaped.

#include <sys/wait.h>

#include <cerrno>

namespace client_test {

// True when no child of this process exists any more: every helper was reaped.
inline bool no_children() {
  errno = 0;
  return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

}  // namespace client_test
