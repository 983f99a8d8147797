#include "tools/scan/processors.hpp"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <thread>

namespace tidewell_vsthost::tools {

unsigned default_jobs() {
#if defined(__linux__)
  // Only Linux tells a process which processors it may use (taskset, cgroups); elsewhere all count.
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace tidewell_vsthost::tools
