#include "tools/common/sandbox_choice.hpp"

#include <CLI/CLI.hpp>

namespace tidewell_vsthost::tools {
namespace {

std::vector<std::filesystem::path> nameable(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::filesystem::path> out;
  for (const auto& path : paths) {
    if (path.empty()) continue;
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    if (!error && absolute.string().find(':') == std::string::npos) out.push_back(absolute);
  }
  return out;
}

}  // namespace

void add_sandbox_flag(CLI::App& command, bool& off) {
  command.add_flag("--no-sandbox", off,
                   "Run the effect's helper without its sandbox (by default it may not use the network or "
                   "read the user's files)");
}

client::Sandbox tool_sandbox(bool off, const std::vector<std::filesystem::path>& read,
                             const std::vector<std::filesystem::path>& write) {
  if (off) return client::Sandbox{client::SandboxMode::off, {}, {}};
  return client::Sandbox{client::SandboxMode::on, nameable(read), nameable(write)};
}

}  // namespace tidewell_vsthost::tools
