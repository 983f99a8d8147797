// The Linux sandbox: a private temporary folder, no new privileges, Landlock with every right the
// kernel knows, then the seccomp filter; in that order, since the folder is made before the rules
// that confine it and the filter needs no_new_privs.

#include <ftw.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include "landlock/landlock.hpp"
#include "platform/linux/landlock_ruleset.hpp"
#include "platform/linux/seccomp_filter.hpp"
#include "platform/sandbox.hpp"

namespace tidewell_vsthost::platform {
namespace {

// The system's libraries and data, read and executed; /proc/self and the CPU list because the C
// library and plug-ins' frameworks read them to learn about the process and the machine.
constexpr const char* SYSTEM_READ[] = {"/usr", "/lib", "/lib32", "/lib64", "/libx32", "/bin", "/sbin",
                                       "/etc", "/opt", "/proc/self", "/sys/devices/system/cpu",
                                       "/dev/urandom", "/dev/random"};
// Written: the null device, shared memory and the GPU (editors draw with GL).
constexpr const char* SYSTEM_WRITE[] = {"/dev/null", "/dev/shm", "/dev/dri"};

constexpr std::uint64_t READ_RIGHTS = landlock::FS_EXECUTE | landlock::FS_READ_FILE | landlock::FS_READ_DIR;

std::string& private_temp_path() {
  static auto* path = new std::string;  // never destroyed: removal may run as the process ends
  return *path;
}

// A folder of ours alone: made when missing, and refused when it is a link, someone else's, or open
// to others (another user could have put it there first).
bool own_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info{};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
         (info.st_mode & 077) == 0;
}

// The per-user folder private temporary folders are made in, under the parent's TMPDIR or /tmp.
std::string temp_base() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
  return base + "/tidewell-" + std::to_string(::getuid());
}

// Makes this helper's private temporary folder and points TMPDIR at it; empty when it cannot.
std::string make_private_temp(const std::string& base) {
  if (!own_folder(base)) return {};
  std::string pattern = base + "/helper-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  ::setenv("TMPDIR", pattern.c_str(), 1);  // no other thread exists yet
  return pattern;
}

// Removes one entry and goes on whatever happened: what cannot go stays.
// (Folders by rmdir: remove() tries unlink first, which the sandbox refuses for the folder itself.)
// Whether DISPLAY names an X server on this machine. Its clients try the server's abstract socket
// first and take the socket file only when that one is missing or refuses, never when the sandbox
// forbids it: so with a local display abstract sockets stay reachable, or no editor could open.
bool local_x_display() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr) return false;
  const std::string_view d(display);
  return d.starts_with(':') || d.starts_with("unix:") || d.starts_with('/');
}

int remove_entry(const char* path, const struct stat*, int type, FTW*) {
  (void)(type == FTW_DP ? ::rmdir(path) : ::unlink(path));
  return 0;
}

}  // namespace

std::expected<Confinement, std::string> confine(const SandboxRequest& request) {
  const int abi = landlock::abi_version();
  const int needed = std::max(request.lowest_abi, 4);
  if (request.strict && abi < needed) {
    return std::unexpected("the sandbox could not be set up: this kernel's Landlock ABI is " + std::to_string(abi) +
                           ", and confining files and the network takes " + std::to_string(needed));
  }
  Confinement done;
  const std::string base = temp_base();
  done.private_temp = make_private_temp(base);
  private_temp_path() = done.private_temp;
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    if (request.strict) return std::unexpected<std::string>("the sandbox could not be set up: no_new_privs was refused");
    return done;
  }

  const bool x_display = local_x_display();
  linux_sandbox::Ruleset rules(abi, landlock::SCOPE_SIGNAL | (x_display ? 0 : landlock::SCOPE_ABSTRACT_UNIX_SOCKET));
  bool ruled = rules.valid();
  for (const char* path : SYSTEM_READ) ruled = rules.allow(path, READ_RIGHTS) && ruled;
  for (const std::string& path : request.read) ruled = rules.allow(path, READ_RIGHTS) && ruled;
  // The X server's cookie, so editors can open.
  if (const char* cookie = std::getenv("XAUTHORITY"); cookie != nullptr && *cookie != '\0') {
    ruled = rules.allow(cookie, READ_RIGHTS) && ruled;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    ruled = rules.allow(std::string(home) + "/.Xauthority", READ_RIGHTS) && ruled;
  }
  for (const char* path : SYSTEM_WRITE) ruled = rules.allow(path, rules.handled_fs()) && ruled;
  for (const std::string& path : request.write) ruled = rules.allow(path, rules.handled_fs()) && ruled;
  if (!done.private_temp.empty()) {
    ruled = rules.allow(done.private_temp, rules.handled_fs()) && ruled;
    // Only so that this helper can take its own folder away at the end.
    ruled = rules.allow(base, landlock::FS_REMOVE_DIR) && ruled;
  }
  if (ruled && rules.enforce()) {
    done.landlock_abi = abi;
    done.files = true;
    done.tcp = abi >= 4;
    done.signals = abi >= 6;
    done.abstract_sockets = abi >= 6 && !x_display;
  } else if (request.strict) {
    return std::unexpected<std::string>("the sandbox could not be set up: the kernel refused the file rules");
  }
  done.filter = linux_sandbox::load_seccomp_filter();
  if (!done.filter && request.strict) {
    return std::unexpected<std::string>("the sandbox could not be set up: the kernel refused the system call filter");
  }
  return done;
}

void remove_private_temp() noexcept {
  static std::once_flag once;
  std::call_once(once, [] {
    const std::string& path = private_temp_path();
    if (path.empty()) return;
    // Deepest first, links not followed: only what is inside the folder goes.
    ::nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  });
}

}  // namespace tidewell_vsthost::platform
