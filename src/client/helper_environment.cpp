#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "proto/sandbox.hpp"
#include "helper_environment.hpp"
#include "system.hpp"

namespace tidewell_vsthost::client {
namespace {

// What a confined helper takes from the parent's environment: what the C library, plug-ins'
// frameworks and their text need, and nothing that opens a door (no tokens, no agent or bus sockets).
constexpr const char* ALLOWED[] = {"PATH", "HOME", "USER", "LOGNAME", "LANG", "LANGUAGE", "LC_*", "TZ", "TMPDIR"};
// And, when its editor may open, the X display and its cookie.
constexpr const char* X_DISPLAY[] = {"DISPLAY", "XAUTHORITY"};

std::expected<std::string, std::string> joined(const std::vector<std::filesystem::path>& paths) {
  std::string list;
  for (const auto& path : paths) {
    const std::string text = path.string();
    if (text.find(proto::LIST_SEPARATOR) != std::string::npos) {
      return std::unexpected("the sandbox can't be given " + text + ": its paths are separated by '" +
                             proto::LIST_SEPARATOR + "'");
    }
    if (text.empty()) continue;
    if (!list.empty()) list += proto::LIST_SEPARATOR;
    list += text;
  }
  return list;
}

}  // namespace

bool confines(const Sandbox& sandbox) {
  if (sandbox.mode == SandboxMode::inherit) {
    const char* mode = std::getenv(proto::SANDBOX);
    const std::string_view inherited = mode == nullptr ? std::string_view() : mode;
    return inherited == proto::SANDBOX_ON || inherited == proto::SANDBOX_STRICT;
  }
  return sandbox.mode == SandboxMode::on || sandbox.mode == SandboxMode::strict;
}

std::expected<std::vector<std::string>, std::string> sandbox_environment(const Sandbox& sandbox) {
  if (sandbox.mode == SandboxMode::inherit) return std::vector<std::string>{};
  const std::string_view mode = sandbox.mode == SandboxMode::off  ? proto::SANDBOX_OFF
                                : sandbox.mode == SandboxMode::on ? proto::SANDBOX_ON
                                                                  : proto::SANDBOX_STRICT;
  const auto read = joined(sandbox.read);
  if (!read) return std::unexpected(read.error());
  const auto write = joined(sandbox.write);
  if (!write) return std::unexpected(write.error());
  return std::vector<std::string>{std::string(proto::SANDBOX) + "=" + std::string(mode),
                                  std::string(proto::SANDBOX_READ) + "=" + *read,
                                  std::string(proto::SANDBOX_WRITE) + "=" + *write};
}

std::expected<void, std::string> helper_environment(const Sandbox& sandbox, bool editor, SpawnPlan& plan) {
  auto entries = sandbox_environment(sandbox);
  if (!entries) return std::unexpected(entries.error());
  plan.environment = std::move(*entries);
  plan.clean_environment = confines(sandbox);
  if (plan.clean_environment) {
    // The sandbox's own variables pass as the parent set them (inherit) or as set above.
    plan.passed = {std::string(proto::SANDBOX) + "*"};
    plan.passed.insert(plan.passed.end(), std::begin(ALLOWED), std::end(ALLOWED));
    if (editor) plan.passed.insert(plan.passed.end(), std::begin(X_DISPLAY), std::end(X_DISPLAY));
  }
  for (const std::string& entry : sandbox.environment) {
    if (entry.find('=') != std::string::npos) {
      plan.environment.push_back(entry);
    } else if (plan.clean_environment) {
      plan.passed.push_back(entry);
    }
  }
  return {};
}

std::string sandbox_offered(bool editor) { return system::sandbox_offered(editor); }

}  // namespace tidewell_vsthost::client
