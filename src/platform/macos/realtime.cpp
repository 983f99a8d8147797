// macOS real time: the Mach time-constraint policy for the serving thread, with the block period, a
// budget of half of it and the whole period as the constraint. There is no priority number to take
// and no limit to raise; the parent's number only says "real time".

#include "platform/realtime.hpp"

#include <pthread.h>

#include <algorithm>
#include <cstdint>

#include "apple/mach_thread.hpp"

namespace tidewell_vsthost::platform {
namespace {

// Nanoseconds in Mach absolute time units.
std::uint32_t ticks(std::uint64_t ns, const apple::MachTimebase& base) {
  const std::uint64_t units = base.numer == 0 ? ns : ns * base.denom / base.numer;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(units, UINT32_MAX));
}

}  // namespace

// macOS has no broker to ask: any process may take the time-constraint policy.
struct RealtimeBrokerConnection {};
void CloseRealtimeBroker::operator()(RealtimeBrokerConnection* connection) const noexcept { delete connection; }

RealtimeBroker prepare_realtime(const RealtimeRequest&) noexcept { return {}; }

std::optional<std::string> make_calling_thread_realtime(const RealtimeRequest& request, RealtimeBroker) {
  apple::MachTimebase base{1, 1};
  if (apple::mach_timebase_info(&base) != apple::KERN_SUCCESS_RESULT) base = {1, 1};
  const std::uint64_t rate = std::max<std::uint32_t>(request.rate, 1);
  const std::uint64_t period_ns = std::uint64_t{request.max_block} * 1'000'000'000 / rate;
  const std::uint64_t budget_ns = std::clamp(period_ns / 2, apple::LEAST_COMPUTATION_NS, apple::MOST_COMPUTATION_NS);
  apple::TimeConstraintPolicy policy{
      .period = ticks(period_ns, base),
      .computation = ticks(budget_ns, base),
      .constraint = ticks(std::max(period_ns, budget_ns), base),
      .preemptible = 1,
  };
  const apple::kern_return_t result =
      apple::thread_policy_set(apple::pthread_mach_thread_np(pthread_self()), apple::TIME_CONSTRAINT_POLICY,
                               reinterpret_cast<apple::integer_t*>(&policy), apple::TIME_CONSTRAINT_POLICY_COUNT);
  if (result == apple::KERN_SUCCESS_RESULT) return std::nullopt;
  return "refused (thread_policy_set answered " + std::to_string(result) + "): serving at ordinary priority";
}

}  // namespace tidewell_vsthost::platform
