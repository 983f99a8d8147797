// The Linux sandbox, wall by wall: the terminal let go, namespaces with a file view of only what is
// allowed (else a private temporary folder), every capability dropped, no new privileges, Landlock
// with every right the kernel knows, then the seccomp filter. In that order: the view is built with
// the namespace's capabilities, which then go; Landlock and the filter need no_new_privs; the filter
// refuses what the steps before it use.

#include <fcntl.h>
#include <ftw.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include "landlock/describe.hpp"
#include "landlock/landlock.hpp"
#include "platform/linux/capabilities.hpp"
#include "platform/linux/file_view.hpp"
#include "platform/linux/landlock_ruleset.hpp"
#include "platform/linux/namespaces.hpp"
#include "platform/linux/readable_tree.hpp"
#include "platform/linux/seccomp_filter.hpp"
#include "platform/sandbox.hpp"
#include "posix/fd.hpp"

namespace tidewell_vsthost::platform {
namespace {

constexpr std::string_view REFUSED = "the sandbox could not be set up: ";

// The system's libraries and data, read and executed (/etc only as far as anyone may read it); the CPU
// list because the C library and plug-ins' frameworks read it to learn about the machine.
constexpr const char* SYSTEM_FOLDERS[] = {"/usr", "/lib", "/lib32", "/lib64", "/libx32", "/bin",
                                          "/sbin", "/opt", "/sys/devices/system/cpu"};
constexpr const char* SYSTEM_CONFIG = "/etc";
// Read besides: the process's own /proc entries and the random devices.
constexpr const char* SYSTEM_READ[] = {"/proc/self", "/dev/urandom", "/dev/random"};
// Written: the null devices and shared memory; the GPU only when an editor may open (editors draw
// with GL; nothing else needs its driver).
constexpr const char* SYSTEM_WRITE[] = {"/dev/null", "/dev/zero", "/dev/full", "/dev/shm"};
constexpr const char* GPU = "/dev/dri";
// The devices a file view shows.
constexpr const char* DEVICES[] = {"/dev/null", "/dev/zero", "/dev/full", "/dev/random", "/dev/urandom"};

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

// The X display's socket file when DISPLAY names one on this machine (":0", "unix:0.0", a path), else
// empty. Its clients try the server's abstract socket first and take the file when that one is
// missing or refuses, never when Landlock forbids it: so without a network namespace of its own, a
// helper whose editor may open leaves abstract sockets reachable.
std::string x_socket_file() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr) return {};
  std::string_view d(display);
  if (d.starts_with('/')) return std::string(d.substr(0, d.find(':')));
  if (d.starts_with("unix:")) d.remove_prefix(4);
  if (!d.starts_with(':')) return {};  // over the network
  d.remove_prefix(1);
  return "/tmp/.X11-unix/X" + std::string(d.substr(0, d.find('.')));
}

// The X server's cookie file.
std::string x_cookie_file() {
  if (const char* cookie = std::getenv("XAUTHORITY"); cookie != nullptr && *cookie != '\0') return cookie;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return std::string(home) + "/.Xauthority";
  return {};
}

// Gives up the controlling terminal, if any: no job control over it, no taking the foreground, no
// /dev/tty. (A terminal among the standard descriptors can still be written and read.)
void let_go_of_terminal() {
  const posix::Fd tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!tty) return;
  (void)::ioctl(tty.get(), TIOCNOTTY);
}

std::string current_folder() {
  std::string path(4096, '\0');
  if (::getcwd(path.data(), path.size()) == nullptr) return {};
  path.resize(std::char_traits<char>::length(path.c_str()));
  return path;
}

// Removes one entry and goes on whatever happened: what cannot go stays.
// (Folders by rmdir: remove() tries unlink first, which the sandbox refuses for the folder itself.)
int remove_entry(const char* path, const struct stat*, int type, FTW*) {
  (void)(type == FTW_DP ? ::rmdir(path) : ::unlink(path));
  return 0;
}

// Namespaces and the file view: true when both are up. `why` gets the reason when not.
bool enter_namespaces_and_view(const SandboxRequest& request, const linux_sandbox::ReadableTree& config,
                               const std::string& x_socket, std::string& why) {
  if (const auto entered = linux_sandbox::enter_namespaces(); !entered) {
    why = entered.error();
    return false;
  }
  linux_sandbox::FileView view;
  view.system.assign(std::begin(SYSTEM_FOLDERS), std::end(SYSTEM_FOLDERS));
  view.system.emplace_back(SYSTEM_CONFIG);
  view.hidden = config.hidden;
  view.read = request.read;
  view.write = request.write;
  view.devices.assign(std::begin(DEVICES), std::end(DEVICES));
  if (request.editor) {
    view.devices.emplace_back(GPU);
    if (!x_socket.empty()) view.write.push_back(x_socket);  // connecting takes write access to the file
    if (const std::string cookie = x_cookie_file(); !cookie.empty()) view.read.push_back(cookie);
  }
  view.cwd = current_folder();
  if (const auto shown = linux_sandbox::show_only(view); !shown) {
    why = "the file view could not be made: " + shown.error();
    return false;
  }
  ::setenv("TMPDIR", "/tmp", 1);  // its own, empty; no other thread exists yet
  return true;
}

}  // namespace

std::string describe(const Confinement& walls) {
  return landlock::describe({.namespaces = walls.namespaces,
                             .capabilities_dropped = walls.capabilities_dropped,
                             .abi = walls.landlock_abi,
                             .abstract_sockets = walls.abstract_sockets,
                             .filter = walls.filter,
                             .unix_sockets = walls.unix_sockets});
}

std::expected<Confinement, std::string> confine(const SandboxRequest& request) {
  const int abi = landlock::abi_version();
  const int needed = std::max(request.lowest_abi, 4);
  if (request.strict && abi < needed) {
    return std::unexpected(std::string(REFUSED) + "this kernel's Landlock ABI is " + std::to_string(abi) +
                           ", and confining files and the network takes " + std::to_string(needed));
  }
  Confinement done;
  let_go_of_terminal();
  const std::string x_socket = x_socket_file();
  // Root owns the system's files, and an owner reads what others may not (the password hashes, the
  // machine's keys) whatever its capabilities: for root, what others may not read is hidden from every
  // wall. (Walked before the view hides the rest; others own nothing there to read.)
  const linux_sandbox::ReadableTree config = ::geteuid() == 0 ? linux_sandbox::readable_by_anyone(SYSTEM_CONFIG)
                                                              : linux_sandbox::ReadableTree{{SYSTEM_CONFIG}, {}};

  std::string why = "namespaces were not asked for";
  done.namespaces = request.namespaces && enter_namespaces_and_view(request, config, x_socket, why);
  if (request.strict && !done.namespaces) return std::unexpected(std::string(REFUSED) + why);
  std::string base;
  if (done.namespaces) {
    done.private_temp = "/tmp";
  } else {
    base = temp_base();
    done.private_temp = make_private_temp(base);
    private_temp_path() = done.private_temp;
  }
  done.capabilities_dropped = linux_sandbox::drop_capabilities();
  if (request.strict && !done.capabilities_dropped) {
    return std::unexpected(std::string(REFUSED) + "the capabilities could not be dropped");
  }
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    if (request.strict) return std::unexpected(std::string(REFUSED) + "no_new_privs was refused");
    return done;
  }

  // In a network namespace of its own no abstract socket of the machine's is there to reach (an X
  // client finds the abstract one missing and takes the socket file): the scope can always be set.
  const bool abstract_scope = done.namespaces || !(request.editor && !x_socket.empty());
  linux_sandbox::Ruleset rules(abi, landlock::SCOPE_SIGNAL | (abstract_scope ? landlock::SCOPE_ABSTRACT_UNIX_SOCKET : 0));
  bool ruled = rules.valid();
  for (const char* path : SYSTEM_FOLDERS) ruled = rules.allow(path, READ_RIGHTS) && ruled;
  for (const std::string& path : config.whole) ruled = rules.allow(path, READ_RIGHTS) && ruled;
  for (const char* path : SYSTEM_READ) ruled = rules.allow(path, READ_RIGHTS) && ruled;
  for (const std::string& path : request.read) ruled = rules.allow(path, READ_RIGHTS) && ruled;
  if (request.editor) {
    // The X server's cookie, so that editors can open.
    if (const std::string cookie = x_cookie_file(); !cookie.empty()) ruled = rules.allow(cookie, READ_RIGHTS) && ruled;
  }
  for (const char* path : SYSTEM_WRITE) ruled = rules.allow(path, rules.handled_fs()) && ruled;
  if (request.editor) ruled = rules.allow(GPU, rules.handled_fs()) && ruled;
  for (const std::string& path : request.write) ruled = rules.allow(path, rules.handled_fs()) && ruled;
  if (!done.private_temp.empty()) {
    ruled = rules.allow(done.private_temp, rules.handled_fs()) && ruled;
    // Only so that this helper can take its own folder away at the end.
    if (!base.empty()) ruled = rules.allow(base, landlock::FS_REMOVE_DIR) && ruled;
  }
  if (ruled && rules.enforce()) {
    done.landlock_abi = abi;
    done.files = true;
    done.tcp = abi >= 4;
    done.signals = abi >= 6;
    done.abstract_sockets = abi >= 6 && abstract_scope;
  } else if (request.strict) {
    return std::unexpected(std::string(REFUSED) + "the kernel refused the file rules");
  }
  // Only an editor needs new unix sockets (for the X server): without one there are none, since
  // Landlock does not check connecting to a socket file and an allowed folder may hold one.
  done.unix_sockets = request.editor;
  done.filter = linux_sandbox::load_seccomp_filter({.unix_sockets = done.unix_sockets, .own_signals_only = !done.signals});
  if (!done.filter && request.strict) return std::unexpected(std::string(REFUSED) + "the kernel refused the system call filter");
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
