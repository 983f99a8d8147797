// The file view is built on a fresh tmpfs mounted over /tmp (a folder every system has), then made
// the root with pivot_root. What it shows is opened first, by path, while the whole file system is
// still visible (the tmpfs hides the real /tmp), and bound from those descriptors.

#include "platform/linux/file_view.hpp"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "posix/fd.hpp"

namespace tidewell_vsthost::platform::linux_sandbox {
namespace {

constexpr const char* STAGE = "/tmp";

// mount_setattr (Linux 5.12), declared here: the C library has no wrapper yet.
constexpr long MOUNT_SETATTR = 442;
constexpr std::uint64_t ATTR_READ_ONLY = 0x1;
struct MountAttr {
  std::uint64_t attr_set = 0;
  std::uint64_t attr_clr = 0;
  std::uint64_t propagation = 0;
  std::uint64_t userns_fd = 0;
};
constexpr unsigned RECURSIVE = 0x8000;

// A descriptor opened with O_PATH on something to show (invalid when it cannot be opened).
posix::Fd path_fd(const std::string& path) { return posix::Fd(::open(path.c_str(), O_PATH | O_CLOEXEC)); }

// The name mount takes for what a descriptor holds.
std::string source_of(const posix::Fd& fd) { return "/proc/self/fd/" + std::to_string(fd.get()); }

enum class Kind { read_only, read_write, hidden };

// Shown: one entry of the view, opened while the whole file system is visible.
struct Shown {
  std::string path;
  Kind kind;
  posix::Fd fd;
  bool folder = false;
  std::string link;  // a system path that is a link: made again as a link, not bound
};

std::string failed(std::string_view step, const std::string& path) {
  return std::string(step) + " " + path + " (" + std::strerror(errno) + ")";
}

// Makes every missing folder of `path` beneath the stage (the stage's own folders only).
bool make_folders(const std::string& path) {
  for (std::size_t slash = path.find('/', std::strlen(STAGE) + 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    if (::mkdir(path.substr(0, slash).c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// A mount point for `target`: a folder or an empty file, unless something is there already.
bool make_mount_point(const std::string& target, bool folder) {
  if (!make_folders(target)) return false;
  struct stat info{};
  if (::lstat(target.c_str(), &info) == 0) return true;
  if (folder) return ::mkdir(target.c_str(), 0755) == 0;
  posix::Fd file(::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  return file && file.close();
}

// The flags a remount must keep: a user namespace may not clear those its parent set.
unsigned long locked_flags(const std::string& target) {
  struct statvfs info{};
  if (::statvfs(target.c_str(), &info) != 0) return 0;
  unsigned long flags = 0;
  if (info.f_flag & ST_NOSUID) flags |= MS_NOSUID;
  if (info.f_flag & ST_NODEV) flags |= MS_NODEV;
  if (info.f_flag & ST_NOEXEC) flags |= MS_NOEXEC;
  if (info.f_flag & ST_NOATIME) flags |= MS_NOATIME;
  if (info.f_flag & ST_NODIRATIME) flags |= MS_NODIRATIME;
  if (info.f_flag & ST_RELATIME) flags |= MS_RELATIME;
  return flags;
}

// Makes the mount at `target`, and those beneath it, read-only.
bool make_read_only(const std::string& target) {
  MountAttr attr;
  attr.attr_set = ATTR_READ_ONLY;
  if (::syscall(MOUNT_SETATTR, AT_FDCWD, target.c_str(), RECURSIVE, &attr, sizeof attr) == 0) return true;
  // Older kernels: the top mount only.
  return ::mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | locked_flags(target), nullptr) == 0;
}

bool mount_tmpfs(const std::string& target, const char* options) {
  return make_mount_point(target, true) &&
         ::mount("tmpfs", target.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0;
}

// Opens what the view shows, parents before children (a path beneath another is bound on top of it).
std::expected<std::vector<Shown>, std::string> open_all(const FileView& view) {
  std::vector<std::pair<std::string, Kind>> wanted;
  for (const auto& path : view.system) wanted.emplace_back(path, Kind::read_only);
  for (const auto& path : view.read) wanted.emplace_back(path, Kind::read_only);
  for (const auto& path : view.write) wanted.emplace_back(path, Kind::read_write);
  for (const auto& path : view.devices) wanted.emplace_back(path, Kind::read_write);
  for (const auto& path : view.hidden) wanted.emplace_back(path, Kind::hidden);
  // Shorter paths first, else in the order above (hidden last, so it wins).
  std::vector<std::size_t> order(wanted.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto depth = [&wanted](std::size_t i) { return std::count(wanted[i].first.begin(), wanted[i].first.end(), '/'); };
  std::sort(order.begin(), order.end(), [&depth](std::size_t a, std::size_t b) {
    return depth(a) != depth(b) ? depth(a) < depth(b) : a < b;
  });
  std::vector<Shown> shown;
  for (const std::size_t i : order) {
    const auto& [path, kind] = wanted[i];
    if (path.empty() || path[0] != '/' || path == "/") continue;
    struct stat info{};
    if (::lstat(path.c_str(), &info) != 0) continue;  // nothing there to show
    Shown entry{path, kind, path_fd(path), false, {}};
    const bool is_system = std::find(view.system.begin(), view.system.end(), path) != view.system.end();
    if (is_system && S_ISLNK(info.st_mode)) {
      char target[PATH_MAX];
      const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
      if (n <= 0) continue;
      entry.link.assign(target, static_cast<std::size_t>(n));
    } else {
      if (entry.fd.get() < 0) {
        if (errno == EACCES || errno == ENOENT || errno == ELOOP) continue;  // nothing the helper could reach anyway
        return std::unexpected(failed("couldn't open", path));
      }
      struct stat followed{};
      if (::fstat(entry.fd.get(), &followed) != 0) return std::unexpected(failed("couldn't look at", path));
      entry.folder = S_ISDIR(followed.st_mode);
    }
    shown.push_back(std::move(entry));
  }
  return shown;
}

std::expected<void, std::string> place(const Shown& entry) {
  const std::string target = std::string(STAGE) + entry.path;
  if (!entry.link.empty()) {
    if (!make_folders(target) || (::symlink(entry.link.c_str(), target.c_str()) != 0 && errno != EEXIST)) {
      return std::unexpected(failed("couldn't link", entry.path));
    }
    return {};
  }
  if (!make_mount_point(target, entry.folder)) return std::unexpected(failed("couldn't make a place for", entry.path));
  if (entry.kind == Kind::hidden) {
    // An empty, unreadable tmpfs (folder) or the stage's own unreadable file (file) on top of it.
    const bool covered = entry.folder
                             ? ::mount("tmpfs", target.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_RDONLY, "mode=0000,size=4k") == 0
                             : ::mount((std::string(STAGE) + "/.hidden").c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                                   make_read_only(target);
    if (!covered) return std::unexpected(failed("couldn't hide", entry.path));
    return {};
  }
  if (::mount(source_of(entry.fd).c_str(), target.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
    return std::unexpected(failed("couldn't show", entry.path));
  }
  if (entry.kind == Kind::read_only && !make_read_only(target)) {
    return std::unexpected(failed("couldn't make read-only", entry.path));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> show_only(const FileView& view) {
  // Nothing done here reaches the rest of the system.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return std::unexpected(failed("couldn't make private", "/"));
  auto shown = open_all(view);
  if (!shown) return std::unexpected(shown.error());
  const posix::Fd proc = path_fd("/proc");
  if (proc.get() < 0) return std::unexpected(failed("couldn't open", "/proc"));

  if (::mount("tmpfs", STAGE, "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0) return std::unexpected(failed("couldn't stage on", STAGE));
  const std::string stage = STAGE;
  // What hidden files are shown as: an empty file nobody may open.
  if (posix::Fd hidden(::open((stage + "/.hidden").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0));
      !hidden || !hidden.close()) {
    return std::unexpected(failed("couldn't make", "/.hidden"));
  }
  // Private, empty file systems first, so that shown paths beneath them land on them.
  if (!mount_tmpfs(stage + "/tmp", "mode=0700") || !mount_tmpfs(stage + "/dev", "mode=0755") ||
      !mount_tmpfs(stage + "/dev/shm", "mode=0700")) {
    return std::unexpected(failed("couldn't make a private", "/tmp, /dev or /dev/shm"));
  }
  for (const auto& [name, target] : {std::pair{"/dev/fd", "/proc/self/fd"}, std::pair{"/dev/stdin", "/proc/self/fd/0"},
                                     std::pair{"/dev/stdout", "/proc/self/fd/1"}, std::pair{"/dev/stderr", "/proc/self/fd/2"}}) {
    if (::symlink(target, (stage + name).c_str()) != 0) return std::unexpected(failed("couldn't link", name));
  }
  // Read-only: /proc/sys and the like check only the owner's bits, so a root helper could write the
  // kernel's settings through them whatever its capabilities.
  if (!make_mount_point(stage + "/proc", true) ||
      ::mount(source_of(proc).c_str(), (stage + "/proc").c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
      !make_read_only(stage + "/proc")) {
    return std::unexpected(failed("couldn't show", "/proc"));
  }
  for (const Shown& entry : *shown) {
    if (auto placed = place(entry); !placed) return placed;
  }
  if (!view.cwd.empty() && view.cwd[0] == '/') (void)make_mount_point(stage + view.cwd, true);

  // The stage becomes the root; the old one goes entirely.
  if (::chdir(STAGE) != 0 || ::syscall(SYS_pivot_root, ".", ".") != 0 || ::umount2(".", MNT_DETACH) != 0 ||
      ::chdir("/") != 0) {
    return std::unexpected(failed("couldn't change the root to", STAGE));
  }
  if (::mount(nullptr, "/", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0) {
    return std::unexpected(failed("couldn't make read-only", "/"));
  }
  if (!view.cwd.empty() && ::chdir(view.cwd.c_str()) != 0) (void)::chdir("/");
  return {};
}

}  // namespace tidewell_vsthost::platform::linux_sandbox
