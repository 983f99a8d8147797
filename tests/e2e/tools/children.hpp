#pragma once
// Whether a process the test started has started children of its own (read from /proc).

#include <sys/types.h>

#include <fstream>
#include <string>

namespace tools_test {

// True when the process has a child of its own.
inline bool has_child(pid_t pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::string first;
  return static_cast<bool>(children >> first);
}

}  // namespace tools_test
