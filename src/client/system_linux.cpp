// The client's system calls on Linux (and other systems that are not Apple's).

#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <system_error>

#include "landlock/describe.hpp"
#include "landlock/landlock.hpp"
#include "system.hpp"

extern char** environ;

namespace tidewell_vsthost::client::system {

bool make_pipe(posix::Fd& read_end, posix::Fd& write_end) noexcept {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end = posix::Fd(fds[0]);
  write_end = posix::Fd(fds[1]);
  return true;
}

// Room in the pipe for a few of the largest blocks, so that blocks in flight pass without waits (the
// system may hold pipes to less).
constexpr int PIPE_SIZE = 512 * 1024;

void enlarge_pipe(int fd) noexcept {
  if (fd >= 0) ::fcntl(fd, F_SETPIPE_SZ, PIPE_SIZE);
}

bool make_request_channel(posix::Fd& helper_end, posix::Fd& parent_end) noexcept {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
  helper_end = posix::Fd(fds[0]);
  parent_end = posix::Fd(fds[1]);
  // What a stream socket holds in flight is its sender's buffer (the system caps it at wmem_max).
  ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &PIPE_SIZE, sizeof PIPE_SIZE);
  return true;
}

bool keep_from_sigpipe(int) noexcept { return true; }

ssize_t write_request(int fd, const iovec* parts, int count) noexcept {
  msghdr message{};
  message.msg_iov = const_cast<iovec*>(parts);
  message.msg_iovlen = static_cast<std::size_t>(count);
  return ::sendmsg(fd, &message, MSG_NOSIGNAL);
}

int keep_only_standard_descriptors(posix_spawn_file_actions_t* actions, short&, std::span<const int>) noexcept {
  // Whatever the parent left open without close-on-exec, from 3 up.
  return posix_spawn_file_actions_addclosefrom_np(actions, 3);
}

std::expected<std::filesystem::path, std::string> running_program() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected(error.message());
  return self;
}

short new_session_flag() noexcept { return POSIX_SPAWN_SETSID; }

char** environment() noexcept { return environ; }

namespace {

// Whether this system lets the process make the sandbox's namespaces: tried in a child of its own,
// which ends at once.
bool namespaces_offered() {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) _exit(::unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS | CLONE_NEWIPC) == 0 ? 0 : 1);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string sandbox_offered(bool editor) {
  // As the helper decides: without namespaces, abstract sockets stay open when an editor may open on
  // a local X display; new unix sockets only for an editor.
  const bool namespaces = namespaces_offered();
  const char* display = std::getenv("DISPLAY");
  const std::string_view d = display == nullptr ? std::string_view() : display;
  const bool local_display = d.starts_with(':') || d.starts_with("unix:") || d.starts_with('/');
  return landlock::describe({.namespaces = namespaces,
                             .capabilities_dropped = true,
                             .abi = landlock::abi_version(),
                             .abstract_sockets = namespaces || !(editor && local_display),
                             .filter = true,
                             .unix_sockets = editor});
}

}  // namespace tidewell_vsthost::client::system
