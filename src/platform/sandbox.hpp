#pragma once
// The sandbox a helper puts itself in when its parent asks: on Linux, Landlock for the file system,
// TCP and abstract sockets and signals, a seccomp filter for the rest, and no new privileges; on macOS
// the parent confines the helper with the system's own sandbox, and nothing is done here.

#include <expected>
#include <string>
#include <vector>

namespace tidewell_vsthost::platform {

// SandboxRequest: what the parent allows beyond the fixed set (system folders read, /dev/null,
// /dev/shm, /dev/dri and a private temporary folder written). A plain value.
struct SandboxRequest {
  bool strict = false;              // refuse to start without file and network confinement
  std::vector<std::string> read;    // read (and execute) these files and folders
  std::vector<std::string> write;   // read and write these
  int lowest_abi = 4;               // strict: the least Landlock ABI taken as confinement
};

// Confinement: what the kernel gave. A plain value.
struct Confinement {
  int landlock_abi = 0;      // 0: no Landlock
  bool files = false;        // file system rules
  bool tcp = false;          // no TCP bind or connect (ABI 4)
  bool signals = false;      // no signals beyond the sandbox (ABI 6)
  bool abstract_sockets = false;  // no abstract unix sockets beyond it (ABI 6; not with a local X display)
  bool filter = false;       // the seccomp filter
  std::string private_temp;  // the private temporary folder TMPDIR names, or empty
};

// Main thread, before any plug-in code runs and before any other thread exists: confines this
// process and every thread and child it will have. Goes on with what the kernel offers; with
// `strict`, the reason it refuses when file or network confinement is missing.
std::expected<Confinement, std::string> confine(const SandboxRequest& request);

// Any thread, as the process ends: removes the private temporary folder and what is in it.
void remove_private_temp() noexcept;

}  // namespace tidewell_vsthost::platform
