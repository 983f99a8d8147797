#include "helper/sandbox_env.hpp"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "helper/dispatcher.hpp"
#include "proto/sandbox.hpp"

namespace tidewell_vsthost::helper {
namespace {

constexpr std::string_view REFUSED = "the sandbox could not be set up: ";

std::string_view variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

// A path as the sandbox takes it: absolute (the file view places each at its own absolute path).
std::string absolute(std::string_view path) {
  std::error_code error;
  const auto made = std::filesystem::absolute(std::filesystem::path(path), error);
  return error ? std::string(path) : made.lexically_normal().string();
}

std::vector<std::string> paths_of(std::string_view list) {
  std::vector<std::string> paths;
  for (const std::string_view path : proto::path_list(list)) paths.push_back(absolute(path));
  return paths;
}

// The bundle, and where it and its library really are when links lead elsewhere (the rules hold for
// the file finally opened).
std::vector<std::string> bundle_paths(const std::string& bundle) {
  namespace fs = std::filesystem;
  std::vector<std::string> paths{absolute(bundle)};
  const fs::path folder(bundle);
  const std::string stem = folder.filename().empty() ? folder.parent_path().stem().string() : folder.stem().string();
  const fs::path library =
      folder / std::string(platform::library_folder()) / (stem + std::string(platform::library_suffix()));
  for (const fs::path& path : {folder, library}) {
    std::error_code error;
    const fs::path real = fs::canonical(path, error);
    if (!error && real.string() != path.string()) paths.push_back(real.string());
  }
  return paths;
}

}  // namespace

std::expected<std::optional<platform::SandboxRequest>, std::string> sandbox_request(const std::string& bundle) {
  const std::string_view mode = variable(proto::SANDBOX);
  if (mode.empty() || mode == proto::SANDBOX_OFF) return std::nullopt;
  if (mode != proto::SANDBOX_ON && mode != proto::SANDBOX_STRICT) {
    return std::unexpected(std::string(REFUSED) + proto::SANDBOX + " is \"" + std::string(mode) +
                           "\", not on, strict or off");
  }
  platform::SandboxRequest request;
  request.strict = mode == proto::SANDBOX_STRICT;
  request.read = paths_of(variable(proto::SANDBOX_READ));
  request.write = paths_of(variable(proto::SANDBOX_WRITE));
  // An editor may open when the parent gave the display.
  request.editor = !variable("DISPLAY").empty();
  if (const std::string_view namespaces = variable(proto::SANDBOX_NAMESPACES); !namespaces.empty()) {
    if (namespaces != "on" && namespaces != "off") {
      return std::unexpected(std::string(REFUSED) + proto::SANDBOX_NAMESPACES + " is \"" +
                             std::string(namespaces) + "\", not on or off");
    }
    request.namespaces = namespaces == "on";
  }
  if (!bundle.empty()) {
    for (std::string& path : bundle_paths(bundle)) request.read.push_back(std::move(path));
  }
  if (const std::string_view abi = variable(proto::SANDBOX_ABI); !abi.empty()) {
    const auto number = parse_number<unsigned>(abi);
    if (!number || *number > 1000) {
      return std::unexpected(std::string(REFUSED) + proto::SANDBOX_ABI + " is \"" + std::string(abi) +
                             "\", not a version number");
    }
    request.lowest_abi = static_cast<int>(*number);
  }
  return request;
}

std::expected<std::string, std::string> enter_sandbox(const std::string& bundle) {
  const auto request = sandbox_request(bundle);
  if (!request) return std::unexpected(request.error());
  if (!*request) return std::string();
  const auto confined = platform::confine(**request);
  if (!confined) return std::unexpected(confined.error());
  return platform::describe(*confined);
}

}  // namespace tidewell_vsthost::helper
