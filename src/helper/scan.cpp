// The scan command: load the bundle, list its effect classes, write one JSON line each.

#include "helper/scan.hpp"

#include <unistd.h>

#include <string_view>
#include <utility>

#include "helper/descriptors.hpp"
#include "helper/io.hpp"
#include "helper/module/module.hpp"
#include "platform/platform.hpp"
#include "proto/scan_line.hpp"
#include "proto/status.hpp"

namespace tidewell_vsthost::helper {

namespace {

// A failed write is dropped: the next line is still tried.
void write_text(int fd, std::string_view text) noexcept {
  iovec piece{const_cast<char*>(text.data()), text.size()};
  (void)write_all(fd, std::span<iovec>(&piece, 1));
}

}  // namespace

int scan(const std::string& bundle_path) {
  // The report keeps the descriptor that standard output had; descriptor 1 then points at standard
  // error, so whatever the plug-in prints (from its static initialisers on) stays out of the report.
  const Fd report = private_copy_of(STDOUT_FILENO);
  send_prints_to_stderr();
  // A plug-in that talks to the X server while it loads or lists must not end the scan with an error.
  platform::guard_window_system_errors();

  auto loaded = module::Module::load(bundle_path);
  if (!loaded) {
    write_text(STDERR_FILENO, loaded.error() + "\n");
    return proto::STATUS_FAILED;
  }
  const module::Module plugin = std::move(*loaded);

  // The whole list first: a plug-in that ends the process while listing leaves the report empty.
  const auto effects = plugin.effects(bundle_path);
  for (const EffectInfo& found : effects) write_text(report.get(), proto::scan_line(found));
  return proto::STATUS_OK;
}

}  // namespace tidewell_vsthost::helper
