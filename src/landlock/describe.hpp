#pragma once
// How the helper and its parents name a confinement in their reports, one wording for both.

#include <string>

namespace tidewell_vsthost::landlock {

// "Landlock ABI 7: files, TCP, signals, abstract sockets; seccomp filter", or "none". The parts follow
// the ABI (files from 1, TCP from 4, signals and abstract sockets from 6), less abstract sockets when
// they were left open.
inline std::string describe(int abi, bool abstract_sockets, bool filter) {
  std::string parts;
  const auto add = [&parts](const char* part) {
    if (!parts.empty()) parts += ", ";
    parts += part;
  };
  if (abi >= 1) add("files");
  if (abi >= 4) add("TCP");
  if (abi >= 6) add("signals");
  if (abi >= 6 && abstract_sockets) add("abstract sockets");
  std::string out;
  if (abi >= 1) out = "Landlock ABI " + std::to_string(abi) + ": " + parts;
  if (filter) out += std::string(out.empty() ? "" : "; ") + "seccomp filter";
  return out.empty() ? "none" : out;
}

}  // namespace tidewell_vsthost::landlock
