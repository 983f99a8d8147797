#pragma once
// A plug-in's saved settings as parents keep them.

#include <cstdint>
#include <span>
#include <vector>

namespace tidewell_vsthost::client {

// State: a plug-in's saved settings exactly as the helper carries them: the component state's length
// (u32, little-endian), the component state, then the controller state. A value; owns its bytes.
class State {
 public:
  State() = default;
  // The bytes as a `state` reply carries them (e.g. read back from a file a parent saved them to).
  explicit State(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  // A state put together from its two parts.
  static State of(std::span<const std::uint8_t> component, std::span<const std::uint8_t> controller);

  const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }
  // True when the bytes hold a component length that fits them.
  bool well_formed() const noexcept;
  // The two parts (views into the bytes); both empty when the bytes are not well formed.
  std::span<const std::uint8_t> component() const noexcept;
  std::span<const std::uint8_t> controller() const noexcept;

  friend bool operator==(const State&, const State&) = default;

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace tidewell_vsthost::client
