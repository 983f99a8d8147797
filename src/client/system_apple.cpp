// The client's system calls on macOS, which has neither pipe2, pipe sizes, closefrom for spawning,
// /proc nor sigtimedwait.

#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <system_error>

#include "apple/process.hpp"
#include "system.hpp"

extern "C" char*** _NSGetEnviron(void);  // crt_externs: a library's way to the environment

namespace tidewell_vsthost::client::system {

// Both ends are closed on exec from the next call on; a child started by another thread in between
// may get them (the client's own spawns name their descriptors and shut out the rest).
bool make_pipe(posix::Fd& read_end, posix::Fd& write_end) noexcept {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  read_end = posix::Fd(fds[0]);
  write_end = posix::Fd(fds[1]);
  return ::fcntl(fds[0], F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(fds[1], F_SETFD, FD_CLOEXEC) == 0;
}

// macOS pipes grow by themselves (to 64 KiB) and take no size.
void enlarge_pipe(int) noexcept {}

bool make_request_channel(posix::Fd& helper_end, posix::Fd& parent_end) noexcept {
  return make_pipe(helper_end, parent_end);
}

bool keep_from_sigpipe(int parent_end) noexcept { return ::fcntl(parent_end, apple::FCNTL_SET_NO_SIGPIPE, 1) == 0; }

ssize_t write_request(int fd, const iovec* parts, int count) noexcept { return ::writev(fd, parts, count); }

int keep_only_standard_descriptors(posix_spawn_file_actions_t* actions, short& flags,
                                   std::span<const int> inherited) noexcept {
  // Descriptors that are the target of a dup2 or an open stay; those taken as they are must be named.
  flags = static_cast<short>(flags | apple::SPAWN_CLOEXEC_DEFAULT);
  for (const int fd : inherited) {
    if (const int error = apple::posix_spawn_file_actions_addinherit_np(actions, fd); error != 0) return error;
  }
  return 0;
}

std::expected<std::filesystem::path, std::string> running_program() {
  std::string path(PATH_MAX, '\0');
  auto size = static_cast<std::uint32_t>(path.size());
  if (apple::_NSGetExecutablePath(path.data(), &size) != 0) {
    path.assign(size, '\0');  // `size` is now what it needs
    if (apple::_NSGetExecutablePath(path.data(), &size) != 0) return std::unexpected("the system would not say");
  }
  // As the Linux link does: the program itself, not a link to it or a path through "..".
  const std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
  if (!real) return std::unexpected(std::generic_category().message(errno));
  return std::filesystem::path(real.get());
}

// On macOS the parent confines the helper with the system's own sandbox.
std::string sandbox_offered(bool) { return "none"; }

// A session needs POSIX_SPAWN_SETSID, which older macOS lacks: a process group of its own instead.
short new_session_flag() noexcept { return POSIX_SPAWN_SETPGROUP; }

char** environment() noexcept { return *_NSGetEnviron(); }

}  // namespace tidewell_vsthost::client::system
