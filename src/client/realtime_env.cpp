#include "realtime_env.hpp"

#include "proto/realtime.hpp"

namespace tidewell_vsthost::client {

std::expected<std::string, std::string> realtime_environment(std::optional<int> priority) {
  const std::string name = std::string(proto::REALTIME) + "=";
  if (!priority) return name + std::string(proto::REALTIME_OFF);
  if (*priority < proto::LOWEST_PRIORITY || *priority > proto::HIGHEST_PRIORITY) {
    return std::unexpected("a real-time priority is from " + std::to_string(proto::LOWEST_PRIORITY) + " to " +
                           std::to_string(proto::HIGHEST_PRIORITY) + ", not " + std::to_string(*priority));
  }
  return name + std::to_string(*priority);
}

}  // namespace tidewell_vsthost::client
