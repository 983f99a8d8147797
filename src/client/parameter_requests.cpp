// The parameter requests of a Helper: the list and the two conversions, each one exchange with the
// parameter deadline.

#include <string>

#include "proto/conversion.hpp"
#include "proto/parameter_line.hpp"
#include "running.hpp"

namespace tidewell_vsthost::client {
namespace {

Failure garbled_reply() {
  return Failure{Failure::Kind::garbled, "it answered with something that isn't the reply", std::nullopt};
}

}  // namespace

Result<Parameters> Helper::parameters() {
  if (auto replied = exchange(proto::request::PARAMETERS, {}, options_.parameter_deadline, proto::reply::PARAMETERS);
      !replied) {
    return std::unexpected(std::move(replied.error()));
  }
  const auto bytes = running_->link.payload().bytes();
  auto list = proto::parameters_of(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!list) return std::unexpected(end_with(garbled_reply()));
  return Parameters(std::move(*list));
}

Result<std::string> Helper::text_of(std::uint32_t id, double value) {
  if (auto replied = exchange(proto::request::TEXT_OF_VALUE, proto::text_request_bytes(id, value),
                              options_.parameter_deadline, proto::reply::TEXT);
      !replied) {
    return std::unexpected(std::move(replied.error()));
  }
  const auto bytes = running_->link.payload().bytes();
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Result<double> Helper::value_of(std::uint32_t id, std::string_view text) {
  if (auto replied = exchange(proto::request::VALUE_OF_TEXT, proto::value_request_bytes(id, text),
                              options_.parameter_deadline, proto::reply::VALUE);
      !replied) {
    return std::unexpected(std::move(replied.error()));
  }
  const auto value = proto::value_of(running_->link.payload().bytes());
  if (!value) return std::unexpected(end_with(garbled_reply()));
  return *value;
}

}  // namespace tidewell_vsthost::client
