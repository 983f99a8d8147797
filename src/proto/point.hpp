#pragma once
// Point and OutputValue: a parameter change the parent sends with a block, and the last value of an
// output parameter the helper sends back. Plain values. Self-contained, because the client library
// installs it for parents.

#include <cstdint>

namespace tidewell_vsthost::proto {

// Point: parameter `id` reaches the normalized `value` (0..1) at sample `offset` of its block.
struct Point {
  std::uint32_t id = 0;
  std::uint32_t offset = 0;
  double value = 0;

  friend bool operator==(const Point&, const Point&) = default;
};

// OutputValue: where output parameter `id` (a meter, a readout) stood at the end of a block.
struct OutputValue {
  std::uint32_t id = 0;
  double value = 0;

  friend bool operator==(const OutputValue&, const OutputValue&) = default;
};

}  // namespace tidewell_vsthost::proto
