#include "tidewell/client/locate.hpp"

#include <unistd.h>

#include <string>
#include <system_error>

#include "system.hpp"

namespace tidewell_vsthost::client {
namespace {

namespace fs = std::filesystem;

bool is_program(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

Failure not_found(std::string what) { return Failure{Failure::Kind::not_started, std::move(what), std::nullopt}; }

}  // namespace

Result<fs::path> find_helper_near(const fs::path& program) {
  const fs::path folder = program.parent_path();
  const fs::path beside = folder / HELPER_NAME;
  const fs::path installed = (folder / ".." / "libexec" / "tidewell" / HELPER_NAME).lexically_normal();
  for (const fs::path& candidate : {beside, installed}) {
    if (is_program(candidate)) return candidate;
  }
  return std::unexpected(not_found("can't find " + std::string(HELPER_NAME) + " (looked for " + beside.string() +
                                   " and " + installed.string() + ")"));
}

Result<fs::path> find_helper(const fs::path& explicit_path) {
  if (!explicit_path.empty()) {
    if (is_program(explicit_path)) return explicit_path;
    return std::unexpected(not_found(explicit_path.string() + " isn't a program that can be run"));
  }
  const auto self = system::running_program();
  if (!self) return std::unexpected(not_found("can't tell where this program is: " + self.error()));
  return find_helper_near(*self);
}

}  // namespace tidewell_vsthost::client
