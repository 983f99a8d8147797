#include "tidewell/client/state.hpp"

#include "proto/frame.hpp"

namespace tidewell_vsthost::client {

State State::of(std::span<const std::uint8_t> component, std::span<const std::uint8_t> controller) {
  return State(proto::state_bytes(component, controller));
}

bool State::well_formed() const noexcept { return proto::state_of(bytes_).has_value(); }

std::span<const std::uint8_t> State::component() const noexcept {
  const auto parts = proto::state_of(bytes_);
  return parts ? parts->component : std::span<const std::uint8_t>{};
}

std::span<const std::uint8_t> State::controller() const noexcept {
  const auto parts = proto::state_of(bytes_);
  return parts ? parts->controller : std::span<const std::uint8_t>{};
}

}  // namespace tidewell_vsthost::client
