#include "tools/common/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "posix/fd.hpp"
#include "posix/file_mode.hpp"

namespace tidewell_vsthost::tools {
namespace fs = std::filesystem;
namespace {

// Writes all of `bytes` to `fd`; false on any failure (errno says which).
bool write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

std::optional<std::string> write_atomically(const fs::path& path, std::string_view bytes) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return "can't make " + folder.string() + ": " + error.message();
  // Beside the file, so that the rename stays within one file system.
  std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  posix::Fd file(::mkstemp(temporary.data()));
  if (!file) return "can't write in " + folder.string() + ": " + std::strerror(errno);
  // mkstemp makes it private; the file gets the usual permissions.
  ::fchmod(file.get(), posix::ordinary_file_mode());
  const bool written = write_all(file.get(), bytes) && ::fsync(file.get()) == 0;
  const int write_error = errno;
  const bool closed = file.close();
  if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string reason = std::strerror(written && closed ? errno : write_error);
    ::unlink(temporary.c_str());
    return "can't write " + path.string() + ": " + reason;
  }
  return std::nullopt;
}

}  // namespace tidewell_vsthost::tools
