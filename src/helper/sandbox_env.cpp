#include "helper/sandbox_env.hpp"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "helper/helper.hpp"

namespace tidewell_vsthost::helper {
namespace {

constexpr std::string_view REFUSED = "the sandbox could not be set up: ";

std::string_view variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

std::vector<std::string> paths_of(std::string_view list) {
  std::vector<std::string> paths;
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    if (const auto path = list.substr(0, colon); !path.empty()) paths.emplace_back(path);
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return paths;
}

}  // namespace

std::expected<std::optional<platform::SandboxRequest>, std::string> sandbox_request(const std::string& bundle) {
  const std::string_view mode = variable("TIDEWELL_SANDBOX");
  if (mode.empty() || mode == "off") return std::nullopt;
  if (mode != "on" && mode != "strict") {
    return std::unexpected(std::string(REFUSED) + "TIDEWELL_SANDBOX is \"" + std::string(mode) +
                           "\", not on, strict or off");
  }
  platform::SandboxRequest request;
  request.strict = mode == "strict";
  request.read = paths_of(variable("TIDEWELL_SANDBOX_READ"));
  request.write = paths_of(variable("TIDEWELL_SANDBOX_WRITE"));
  if (!bundle.empty()) request.read.push_back(bundle);
  if (const std::string_view abi = variable("TIDEWELL_SANDBOX_ABI"); !abi.empty()) {
    const auto number = parse_number<unsigned>(abi);
    if (!number || *number > 1000) {
      return std::unexpected(std::string(REFUSED) + "TIDEWELL_SANDBOX_ABI is \"" + std::string(abi) +
                             "\", not a version number");
    }
    request.lowest_abi = static_cast<int>(*number);
  }
  return request;
}

std::optional<std::string> enter_sandbox(const std::string& bundle) {
  const auto request = sandbox_request(bundle);
  if (!request) return request.error();
  if (!*request) return std::nullopt;
  const auto confined = platform::confine(**request);
  if (!confined) return confined.error();
  return std::nullopt;
}

}  // namespace tidewell_vsthost::helper
