// The scan command: the report goes to a private copy of standard output, so that whatever the
// plug-in prints (from its static initialisers on) lands on standard error instead of in the report.

#include "helper/scan.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "helper/module/module.hpp"
#include "helper/module/report.hpp"

namespace tidewell_vsthost::helper {

namespace {

// Writes all bytes, retrying interrupted writes; false on any other failure.
bool write_all(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// ReportOutput: the descriptor that standard output had when scan began, kept for the report.
// Owned by scan; closed when it goes. Descriptor 1 itself then points at standard error.
class ReportOutput {
 public:
  // Numbered 3 or above, so that nothing done to the standard descriptors can replace it.
  ReportOutput() noexcept : fd_(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3)) {
    if (::dup2(STDERR_FILENO, STDOUT_FILENO) >= 0) return;
    // Without a standard error, prints go nowhere rather than into the report.
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd < 0) return;
    ::dup2(null_fd, STDOUT_FILENO);
    if (null_fd > STDERR_FILENO) ::close(null_fd);
  }
  ReportOutput(const ReportOutput&) = delete;
  ReportOutput& operator=(const ReportOutput&) = delete;
  ~ReportOutput() {
    if (fd_ >= 0) ::close(fd_);
  }

  // A failed line is dropped and the next one is still tried; -1 (no standard output) fails every write.
  void write_line(std::string_view line) const noexcept { write_all(fd_, line); }

 private:
  int fd_;
};

}  // namespace

int scan(const std::string& bundle_path) {
  const ReportOutput report;

  auto loaded = module::Module::load(bundle_path);
  if (!loaded) {
    write_all(STDERR_FILENO, loaded.error() + "\n");
    return 1;
  }
  const module::Module plugin = std::move(*loaded);

  // The whole list first: a plug-in that ends the process while listing leaves the report empty.
  const auto effects = plugin.effects(bundle_path);
  for (const Found& found : effects) report.write_line(module::report_line(found));
  return 0;
}

}  // namespace tidewell_vsthost::helper
