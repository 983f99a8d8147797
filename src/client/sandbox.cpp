#include <algorithm>

#include "sandbox_env.hpp"
#include "system.hpp"

namespace tidewell_vsthost::client {
namespace {

std::expected<std::string, std::string> joined(const std::vector<std::filesystem::path>& paths) {
  std::string list;
  for (const auto& path : paths) {
    const std::string text = path.string();
    if (text.find(':') != std::string::npos) {
      return std::unexpected("the sandbox can't be given " + text + ": its paths are separated by ':'");
    }
    if (text.empty()) continue;
    if (!list.empty()) list += ':';
    list += text;
  }
  return list;
}

}  // namespace

std::expected<std::vector<std::string>, std::string> sandbox_environment(const Sandbox& sandbox) {
  if (sandbox.mode == SandboxMode::inherit) return std::vector<std::string>{};
  const char* mode = sandbox.mode == SandboxMode::off ? "off" : sandbox.mode == SandboxMode::on ? "on" : "strict";
  const auto read = joined(sandbox.read);
  if (!read) return std::unexpected(read.error());
  const auto write = joined(sandbox.write);
  if (!write) return std::unexpected(write.error());
  return std::vector<std::string>{std::string("TIDEWELL_SANDBOX=") + mode, "TIDEWELL_SANDBOX_READ=" + *read,
                                  "TIDEWELL_SANDBOX_WRITE=" + *write};
}

std::string sandbox_offered() { return system::sandbox_offered(); }

}  // namespace tidewell_vsthost::client
