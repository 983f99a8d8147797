#include "platform/linux/namespaces.hpp"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "posix/fd.hpp"

namespace tidewell_vsthost::platform::linux_sandbox {
namespace {

// Writes `text` to one of this process's /proc/self files in one write, as the kernel wants.
bool write_proc(const char* path, const std::string& text) {
  posix::Fd file(::open(path, O_WRONLY | O_CLOEXEC));
  if (!file) return false;
  const bool written = ::write(file.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return file.close() && written;
}

}  // namespace

std::expected<void, std::string> enter_namespaces() {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS | CLONE_NEWIPC) != 0) {
    return std::unexpected(std::string("the system refused new namespaces (") + std::strerror(errno) + ")");
  }
  // The same ids inside as outside, and no changing of groups (which an ordinary user must give up to
  // map a group at all).
  const std::string self_uid = std::to_string(uid), self_gid = std::to_string(gid);
  if (!write_proc("/proc/self/setgroups", "deny") || !write_proc("/proc/self/uid_map", self_uid + " " + self_uid + " 1") ||
      !write_proc("/proc/self/gid_map", self_gid + " " + self_gid + " 1")) {
    // Past unshare there is no way back; the caller treats the view as missing.
    return std::unexpected(std::string("the user namespace could not map this user (") + std::strerror(errno) + ")");
  }
  return {};
}

}  // namespace tidewell_vsthost::platform::linux_sandbox
