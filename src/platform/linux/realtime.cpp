// Linux real time: SCHED_FIFO for the serving thread alone, within RLIMIT_RTPRIO, else what the
// system's real-time broker grants. The thread takes SCHED_RESET_ON_FORK with it (the broker sets it
// too), so the threads and processes a plug-in starts from it begin ordinary.

#include "platform/realtime.hpp"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/linux/realtime_broker.hpp"

namespace tidewell_vsthost::platform {
namespace {

rlim_t rtprio_limit() noexcept {
  rlimit limit{};
  return ::getrlimit(RLIMIT_RTPRIO, &limit) == 0 ? limit.rlim_cur : 0;
}

// Calling thread: SCHED_FIFO at `priority`; 0, or the system's error number.
int take_fifo(int priority) noexcept {
  const sched_param param{.sched_priority = priority};
  // pid 0 is the calling thread, not the process.
  return ::sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0 ? 0 : errno;
}

}  // namespace

RealtimeBroker prepare_realtime(const RealtimeRequest& request) noexcept {
  const auto wanted = static_cast<rlim_t>(request.priority);
  rlimit limit{};
  if (::getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur < wanted) {
    // The hard limit moves only with CAP_SYS_RESOURCE; without it the soft one goes as far as it may.
    rlimit raised{wanted, std::max(limit.rlim_max, wanted)};
    if (::setrlimit(RLIMIT_RTPRIO, &raised) != 0) {
      raised = {std::min(limit.rlim_max, wanted), limit.rlim_max};
      (void)::setrlimit(RLIMIT_RTPRIO, &raised);
    }
  }
  // A parent that started us from its own real-time thread passed its policy on: the main thread
  // (the application loop, the editor) is not the one that keeps the parent's deadlines.
  const int policy = ::sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
  if (policy == SCHED_FIFO || policy == SCHED_RR) {
    const sched_param ordinary{.sched_priority = 0};
    (void)::sched_setscheduler(0, SCHED_OTHER, &ordinary);
  }
  // Where the limit alone will not do, the broker may; the bus is still reachable now.
  return rtprio_limit() < wanted ? connect_realtime_broker() : RealtimeBroker{};
}

std::optional<std::string> make_calling_thread_realtime(const RealtimeRequest& request, RealtimeBroker broker) {
  const int error = take_fifo(request.priority);
  if (error == 0) return std::nullopt;
  const rlim_t limit = rtprio_limit();
  std::string why = std::string(std::strerror(error)) + "; RLIMIT_RTPRIO " + std::to_string(limit);
  if (broker && error == EPERM && static_cast<rlim_t>(highest_priority_of(*broker)) > limit) {
    const auto granted = ask_realtime_broker(*broker, request.priority);
    if (granted && *granted == request.priority) return std::nullopt;
    if (granted) {
      return "refused (" + why + "): the real-time broker's highest is " + std::to_string(*granted) +
             ": serving at real-time priority " + std::to_string(*granted);
    }
    why += "; the real-time broker: " + granted.error();
  }
  // Below what was asked, where the limit allows some real time at all.
  if (error == EPERM && limit > 0 && limit < static_cast<rlim_t>(request.priority)) {
    const int lower = static_cast<int>(limit);
    if (take_fifo(lower) == 0) return "refused (" + why + "): serving at real-time priority " + std::to_string(lower);
  }
  return "refused (" + why + "): serving at ordinary priority";
}

}  // namespace tidewell_vsthost::platform
