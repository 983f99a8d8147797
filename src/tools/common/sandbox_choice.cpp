#include "tools/common/sandbox_choice.hpp"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <string_view>

#include "proto/sandbox.hpp"

namespace tidewell_vsthost::tools {
namespace {

std::vector<std::filesystem::path> nameable(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::filesystem::path> out;
  for (const auto& path : paths) {
    if (path.empty()) continue;
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    if (!error && absolute.string().find(proto::LIST_SEPARATOR) == std::string::npos) out.push_back(absolute);
  }
  return out;
}

// The colon-separated paths of an environment variable the person set.
std::vector<std::filesystem::path> from_environment(const char* name) {
  std::vector<std::filesystem::path> paths;
  const char* value = std::getenv(name);
  for (const std::string_view path : proto::path_list(value == nullptr ? std::string_view() : value)) {
    paths.emplace_back(path);
  }
  return paths;
}

// The variable names of TIDEWELL_SANDBOX_ENV (colon-separated) in our own environment: passed on.
std::vector<std::string> passed_variables() {
  std::vector<std::string> names;
  for (const auto& name : from_environment(proto::SANDBOX_ENV)) names.push_back(name.string());
  return names;
}

std::vector<std::filesystem::path> joined(std::vector<std::filesystem::path> given, const char* variable) {
  for (auto& path : from_environment(variable)) given.push_back(std::move(path));
  return given;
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
  // What the person allows through the helper's own variables is allowed as well.
  return client::Sandbox{client::SandboxMode::on, nameable(joined(read, proto::SANDBOX_READ)),
                         nameable(joined(write, proto::SANDBOX_WRITE)), passed_variables()};
}

}  // namespace tidewell_vsthost::tools
