#pragma once
// Ruleset: a Landlock ruleset being built, then enforced on this process. Owns its descriptor.
// Main thread, before any other thread exists (Landlock confines the calling thread and what it starts).

#include <cstdint>
#include <string>

#include "posix/fd.hpp"

namespace tidewell_vsthost::platform::linux_sandbox {

class Ruleset {
 public:
  // A ruleset handling every right `abi` knows, and of its scopes those in `scopes`; an invalid one
  // (see valid()) when it cannot be made.
  Ruleset(int abi, std::uint64_t scopes);
  Ruleset(const Ruleset&) = delete;
  Ruleset& operator=(const Ruleset&) = delete;

  bool valid() const noexcept { return static_cast<bool>(fd_); }

  // Allows `rights` (of those handled) beneath `path`; for a file, only the rights a file takes. A
  // path that does not exist is passed over (nothing there to allow). False when the kernel refused.
  bool allow(const std::string& path, std::uint64_t rights);
  // Every right the ruleset handles.
  std::uint64_t handled_fs() const noexcept { return handled_fs_; }

  // Enforces the ruleset on this process (no_new_privs must be set). False when the kernel refused.
  bool enforce();

 private:
  posix::Fd fd_;
  std::uint64_t handled_fs_ = 0;
};

}  // namespace tidewell_vsthost::platform::linux_sandbox
