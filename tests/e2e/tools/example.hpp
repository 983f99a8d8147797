#pragma once
// The example effect as the tools' tests use it: its bundle and states of it at chosen settings.

#include <bit>
#include <cstdint>
#include <fstream>
#include <string>

#include "support/bundle.hpp"
#include "test_paths.hpp"

namespace tools_test {

inline std::string example_bundle() { return std::string(test_paths::examples) + "/TidewellGain.vst3"; }

// A state of the example effect, as its state reply carries it: the 20-byte component state ("TWG1",
// normalised gain and pan as little-endian doubles) behind its length, then the controller's "TWC1".
inline std::string example_state(double gain, double pan) {
  std::string bytes = std::string("\x14\0\0\0", 4) + "TWG1";
  for (const double value : {gain, pan}) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(bits >> (8 * i)));
  }
  return bytes + "TWC1";
}

inline std::string write_file(const test_support::TempDir& dir, const std::string& name, const std::string& bytes) {
  std::ofstream(dir / name, std::ios::binary) << bytes;
  return dir / name;
}

}  // namespace tools_test
