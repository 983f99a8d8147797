#pragma once
// Audio files for the tidewell program's tests: written and read back whole through libsndfile,
// and the program itself run with a deadline. Header-only.

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/support/process.hpp"
#include "tools_paths.hpp"

namespace tools_test {

// Sound: a whole file's frames, interleaved, with its shape. A plain value.
struct Sound {
  int channels = 2;
  int rate = 48000;
  std::vector<float> samples;

  std::size_t frames() const { return samples.size() / static_cast<std::size_t>(channels); }
  friend bool operator==(const Sound&, const Sound&) = default;
};

// `frames` frames of a deterministic signal in -0.9..0.9, different in every channel.
inline Sound signal(int channels, int rate, std::size_t frames) {
  Sound sound{channels, rate, std::vector<float>(frames * static_cast<std::size_t>(channels))};
  std::uint32_t state = 12345;
  for (float& sample : sound.samples) {
    state = state * 1664525u + 1013904223u;
    sample = static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * 1.8f - 0.9f;
  }
  return sound;
}

inline void write_sound(const std::string& path, const Sound& sound, int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) {
  SF_INFO info{};
  info.channels = sound.channels;
  info.samplerate = sound.rate;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) throw std::runtime_error("can't write " + path + ": " + sf_strerror(nullptr));
  const auto frames = static_cast<sf_count_t>(sound.frames());
  const sf_count_t written = sf_writef_float(file, sound.samples.data(), frames);
  sf_close(file);
  if (written != frames) throw std::runtime_error("short write to " + path);
}

inline Sound read_sound(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) throw std::runtime_error("can't read " + path + ": " + sf_strerror(nullptr));
  Sound sound{info.channels, info.samplerate, std::vector<float>(static_cast<std::size_t>(info.frames * info.channels))};
  const sf_count_t read = sf_readf_float(file, sound.samples.data(), info.frames);
  sf_close(file);
  if (read != info.frames) throw std::runtime_error("short read from " + path);
  return sound;
}

// Runs `tidewell <args…>` to its end; a minute is far more than any of these runs needs. A render
// gets a generous block timeout unless the test gives its own: a loaded machine may be slow.
inline test_support::Exit tidewell(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  std::vector<std::string> argv{"tidewell"};
  argv.insert(argv.end(), args.begin(), args.end());
  if (!args.empty() && args[0] == "render" && std::find(args.begin(), args.end(), "--timeout") == args.end() &&
      std::find(args.begin(), args.end(), "--help") == args.end()) {
    argv.insert(argv.end(), {"--timeout", "30"});
  }
  test_support::SpawnOptions options;
  options.env = env;
  return test_support::run_process(tools_paths::tidewell, argv, std::chrono::seconds(60), {}, options);
}

}  // namespace tools_test
