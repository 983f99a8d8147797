#include "helper/sandbox_env.hpp"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "helper/dispatcher.hpp"
#include "helper/module/module.hpp"
#include "proto/sandbox.hpp"

namespace tidewell_vsthost::helper {
namespace {

constexpr std::string_view REFUSED = "the sandbox could not be set up: ";

std::string_view variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

// A path as the sandbox takes it: absolute (the file view places each at its own absolute path), with
// "." and empty components dropped and ".." taken back lexically. (POSIX calls, not std::filesystem,
// which the helper's oldest macOS lacks.)
std::string absolute(std::string_view path) {
  std::string whole;
  if (!path.starts_with('/')) {
    std::string cwd(4096, '\0');
    if (::getcwd(cwd.data(), cwd.size()) == nullptr) return std::string(path);
    whole = cwd.c_str();
    whole.push_back('/');
  }
  whole.append(path);
  std::vector<std::string_view> kept;
  std::string_view rest = whole;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view piece = rest.substr(0, slash);
    if (piece == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (!piece.empty() && piece != ".") {
      kept.push_back(piece);
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  std::string made;
  for (const std::string_view piece : kept) {
    made.push_back('/');
    made.append(piece);
  }
  return made.empty() ? std::string("/") : made;
}

// The path with every link resolved; nothing when it cannot be.
std::optional<std::string> real_path(const std::string& path) {
  const std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

std::vector<std::string> paths_of(std::string_view list) {
  std::vector<std::string> paths;
  for (const std::string_view path : proto::path_list(list)) paths.push_back(absolute(path));
  return paths;
}

// The bundle, and where it and its library (the file the helper will open) really are when links lead
// elsewhere (the rules hold for the file finally opened).
std::vector<std::string> bundle_paths(const std::string& bundle) {
  std::vector<std::string> paths{absolute(bundle)};
  std::vector<std::string> looked_at{bundle};
  if (auto library = module::binary_of(bundle)) looked_at.push_back(std::move(*library));
  for (const std::string& path : looked_at) {
    const auto real = real_path(path);
    if (real && *real != path) paths.push_back(*real);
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
