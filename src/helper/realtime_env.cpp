/*
 * Turns the environment's real-time setting into a plan and later applies it to the calling
 * thread. The work is split in two: prepare_realtime_from_environment parses the value and
 * prepares the broker, and become_realtime uses that plan on the thread that is to be raised.
 * Neither reports failure to its caller; a refused value or an ungranted priority becomes one line
 * on standard error.
 */
#include "helper/realtime_env.hpp"

#include <unistd.h>

#include <cstdlib>

#include "helper/dispatcher.hpp"
#include "proto/realtime.hpp"

namespace tidewell_vsthost::helper {

// What the parent may ask for is what this system's port can give.
static_assert(proto::LOWEST_PRIORITY == platform::LOWEST_REALTIME_PRIORITY);
static_assert(proto::HIGHEST_PRIORITY == platform::HIGHEST_REALTIME_PRIORITY);

namespace {

// One line on standard error in one write, so that it never mixes with what a plug-in prints there.
void say(const std::string& text) {
  const std::string line = "tidewell-vst: " + text + "\n";
  (void)!::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace

std::expected<std::optional<platform::RealtimeRequest>, std::string> realtime_request_of(
    std::string_view value, std::uint32_t rate, std::size_t max_block) {
  // Off is a successful result holding no request, distinct from the error below, so it prints
  // nothing.
  if (value.empty() || value == proto::REALTIME_OFF) return std::nullopt;
  const auto priority = parse_number<unsigned>(value);
  if (!priority || *priority < platform::LOWEST_REALTIME_PRIORITY || *priority > platform::HIGHEST_REALTIME_PRIORITY) {
    return std::unexpected(proto::REALTIME + std::string(" is \"") + std::string(value) +
                           "\", not off or a priority from " +
                           std::to_string(platform::LOWEST_REALTIME_PRIORITY) + " to " +
                           std::to_string(platform::HIGHEST_REALTIME_PRIORITY) + ": serving at ordinary priority");
  }
  return platform::RealtimeRequest{.priority = static_cast<int>(*priority), .rate = rate, .max_block = max_block};
}

std::optional<RealtimePlan> prepare_realtime_from_environment(std::uint32_t rate, std::size_t max_block) {
  const char* value = std::getenv(proto::REALTIME);
  // An unset variable gives a null pointer, from which a string_view must not be built; the empty
  // view makes it count as off.
  const auto request = realtime_request_of(value == nullptr ? std::string_view() : value, rate, max_block);
  if (!request) {
    say(request.error());
    return std::nullopt;
  }
  // Two layers are checked in turn: the outer result says whether the value was understood, the
  // inner one whether it asks for anything.
  if (!*request) return std::nullopt;
  auto broker = platform::prepare_realtime(**request);
  return RealtimePlan{**request, std::move(broker)};
}

void become_realtime(RealtimePlan plan) {
  const int priority = plan.request.priority;
  // A returned text describes what the thread got instead; an empty result means there is nothing
  // to say.
  if (const auto instead = platform::make_calling_thread_realtime(plan.request, std::move(plan.broker))) {
    say("real-time priority " + std::to_string(priority) + " " + *instead);
  }
}

}  // namespace tidewell_vsthost::helper
