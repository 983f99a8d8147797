// tidewell_render_bench: how long `tidewell render` takes for a long stereo file through the example
// effect, against copying the same file with libsndfile alone (the same formats read and written in
// the same blocks: the floor). Prints a table; asserts nothing.
//
//   tidewell_render_bench [--minutes M] [--runs N] [--dir FOLDER]
//     (default: a 10-minute 48 kHz stereo 32-bit float WAV, 3 runs of each, in the system's temporary folder)

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_paths.hpp"
#include "e2e/support/process.hpp"
#include "support/bundle.hpp"
#include "test_paths.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Input and both outputs use this one format, so neither path gains time by converting samples to
// a smaller type.
constexpr int RATE = 48000;
constexpr int CHANNELS = 2;
constexpr int FORMAT = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

// SoundFile: one libsndfile handle. Owns it; a local of the functions below.
class SoundFile {
 public:
  // When the open fails the constructor throws, so the destructor does not run and sf_close is not
  // handed a null handle. The message comes from sf_strerror(nullptr), since there is no handle to
  // ask. For writing, info must already hold rate, channels and format; for reading, libsndfile
  // fills it in.
  SoundFile(const fs::path& path, int mode, SF_INFO& info) : file_(sf_open(path.c_str(), mode, &info)) {
    if (file_ == nullptr) throw std::runtime_error(path.string() + ": " + sf_strerror(nullptr));
  }
  // A copy would close the same handle twice.
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;
  ~SoundFile() { sf_close(file_); }
  SNDFILE* get() const { return file_; }

 private:
  SNDFILE* file_;
};

// Writes repeatable noise: the fixed seed gives the same samples on every call. The default 10
// minutes make 28,800,000 frames, about 230 MB at 8 bytes a frame.
void make_input(const fs::path& path, double minutes) {
  SF_INFO info{};
  info.samplerate = RATE;
  info.channels = CHANNELS;
  info.format = FORMAT;
  SoundFile out(path, SFM_WRITE, info);
  const auto frames = static_cast<std::size_t>(minutes * 60.0 * RATE);
  std::vector<float> block(static_cast<std::size_t>(RATE) * CHANNELS);
  std::uint32_t state = 1;
  for (std::size_t done = 0; done < frames;) {
    // The last block may be short: 72,000 frames go out as 48,000 and then 24,000.
    const std::size_t n = std::min<std::size_t>(RATE, frames - done);
    for (std::size_t i = 0; i < n * CHANNELS; ++i) {
      state = state * 1664525u + 1013904223u;
      // The top 24 bits of the state fit a float exactly; dividing by 2^24 and subtracting 0.5
      // gives values from -0.5 up to, but not including, 0.5.
      block[i] = static_cast<float>(state >> 8) / static_cast<float>(1u << 24) - 0.5f;
    }
    sf_writef_float(out.get(), block.data(), static_cast<sf_count_t>(n));
    done += n;
  }
}

// The floor: read and write the same formats in blocks of `block` frames, nothing else.
double copy_seconds(const fs::path& in, const fs::path& out, std::size_t block) {
  const auto started = Clock::now();
  SF_INFO in_info{};
  SoundFile reader(in, SFM_READ, in_info);
  SF_INFO out_info{};
  out_info.samplerate = in_info.samplerate;
  out_info.channels = in_info.channels;
  out_info.format = FORMAT;
  {
    // The writer lives in an inner scope so that closing the file, with its last writes, falls
    // inside the measured time.
    SoundFile writer(out, SFM_WRITE, out_info);
    std::vector<float> frames(block * static_cast<std::size_t>(in_info.channels));
    for (;;) {
      const sf_count_t got = sf_readf_float(reader.get(), frames.data(), static_cast<sf_count_t>(block));
      if (got <= 0) break;
      // Writes the count just read, not the block size, so a short final read adds no stale
      // frames.
      sf_writef_float(writer.get(), frames.data(), got);
    }
  }
  return std::chrono::duration<double>(Clock::now() - started).count();
}

double render_seconds(const fs::path& in, const fs::path& out, std::size_t block) {
  const std::string bundle = std::string(test_paths::examples) + "/TidewellGain.vst3";
  const auto started = Clock::now();
  // The time covers the whole child process, from launch to exit, so start-up and plug-in loading
  // count too. The child may take up to ten minutes.
  const auto exit = test_support::run_process(
      bench_paths::tidewell,
      {"tidewell", "render", in.string(), out.string(), "--plugin", bundle, "--block", std::to_string(block), "-q"},
      std::chrono::minutes(10));
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  if (exit.status != 0) throw std::runtime_error("tidewell render failed: " + exit.err);
  return seconds;
}

// Takes its own copy to sort and needs at least one value, which the lower limit of 1 on --runs
// guarantees. Three runs give index 1, the middle; four give index 2, the upper of the middle
// pair.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  double minutes = 10.0;
  int runs = 3;
  fs::path folder;
  // Options are read in pairs, so a last option without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--minutes") minutes = std::atof(argv[i + 1]);
    if (option == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (option == "--dir") folder = argv[i + 1];
  }
  try {
    const test_support::TempDir temporary;
    if (folder.empty()) folder = temporary.path();
    const fs::path in = folder / "bench-in.wav";
    const fs::path out = folder / "bench-out.wav";
    make_input(in, minutes);
    const double audio = minutes * 60.0;
    std::printf("input: %.1f min, %d Hz, stereo, 32-bit float WAV (%.0f MB); output in the same format\n", minutes,
                RATE, static_cast<double>(fs::file_size(in)) / 1e6);
    std::printf("%6s  %12s  %12s  %8s  %18s\n", "block", "copy (s)", "render (s)", "multiple", "render x real time");
    for (const std::size_t block : {4096u, 8192u, 1024u, 512u}) {
      std::vector<double> copies;
      std::vector<double> renders;
      // Copies and renders alternate, so a slow spell of the machine tends to touch both columns.
      // Removing the output first makes each run create its file anew.
      for (int run = 0; run < runs; ++run) {
        fs::remove(out);
        copies.push_back(copy_seconds(in, out, block));
        fs::remove(out);
        renders.push_back(render_seconds(in, out, block));
      }
      const double copy = median(copies);
      const double render = median(renders);
      // With a copy of 0.5 s and a render of 2 s, the multiple is 4.00, and 600 s of audio gives
      // 300 times real time.
      std::printf("%6zu  %12.3f  %12.3f  %8.2f  %18.0f%s\n", block, copy, render, render / copy, audio / render,
                  block == 4096 ? "   (the default block)" : "");
      // Shows each row as soon as it is ready, even when the output goes to a pipe.
      std::fflush(stdout);
    }
    // Needed for a folder given with --dir, which the temporary folder's own clean-up does not
    // cover.
    fs::remove(in);
    fs::remove(out);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tidewell_render_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
