// tidewell_client_bench: how long the client library takes to run a long stereo array through an effect
// in blocks, several in flight, copying each reply into an output array: the same work the Python
// package's Effect.process does, so that the two can be compared (its output arrays are made and
// touched before the runs: Python's process makes a fresh one each time, so C++ gets the better end).
// Prints one line per run: the seconds it took, and the processor seconds this
// program spent (user and system, the helper's not counted); asserts nothing.
//
//   tidewell_client_bench HELPER BUNDLE CLASS_ID [--minutes M] [--block N] [--in-flight K] [--runs R] [--plain]
//                         [--on-cue]
//     (default: 10 minutes at 48 kHz, blocks of 4096, 3 in flight, 3 runs; blocks with (no) changes, as
//     the Python package sends them, or plain blocks with --plain. With --on-cue each run waits for a line
//     on standard input, so that another program can take turns with it while it keeps its memory.)

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include <tidewell/client.hpp>

namespace {

namespace client = tidewell_vsthost::client;
using Clock = std::chrono::steady_clock;

struct Settings {
  std::string helper;
  std::string bundle;
  std::string cid;
  double minutes = 10;
  std::size_t block = 4096;
  std::size_t in_flight = 3;
  int runs = 3;
  bool plain = false;
  bool on_cue = false;
};

[[noreturn]] void usage() {
  std::fputs("usage: tidewell_client_bench HELPER BUNDLE CLASS_ID [--minutes M] [--block N] [--in-flight K] "
             "[--runs R] [--plain] [--on-cue]\n",
             stderr);
  std::exit(2);
}

Settings settings_of(int argc, char** argv) {
  if (argc < 4) usage();
  Settings s{argv[1], argv[2], argv[3]};
  for (int i = 4; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--plain" || flag == "--on-cue") {
      (flag == "--plain" ? s.plain : s.on_cue) = true;
      continue;
    }
    if (i + 1 >= argc) usage();
    const char* value = argv[++i];
    if (flag == "--minutes") {
      s.minutes = std::atof(value);
    } else if (flag == "--block") {
      s.block = static_cast<std::size_t>(std::atol(value));
    } else if (flag == "--in-flight") {
      s.in_flight = static_cast<std::size_t>(std::atol(value));
    } else if (flag == "--runs") {
      s.runs = std::atoi(value);
    } else {
      usage();
    }
  }
  if (s.block == 0 || s.in_flight == 0 || s.minutes <= 0) usage();
  return s;
}

// Processor seconds this program has spent so far, user and system.
double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One run: every block sent with up to `in_flight` waiting for their replies, each reply copied out.
bool run(client::Helper& helper, const Settings& s, const std::vector<float>& left, const std::vector<float>& right,
         float* out_left, float* out_right) {
  const std::size_t frames = left.size();
  std::deque<std::size_t> sent;  // the first sample of each block in flight
  std::size_t at = 0;
  while (at < frames || !sent.empty()) {
    while (at < frames && sent.size() < s.in_flight) {
      const std::size_t n = std::min(s.block, frames - at);
      const std::span l(left.data() + at, n);
      const std::span r(right.data() + at, n);
      const auto ok = s.plain ? helper.send_block(l, r) : helper.send_block(l, r, std::span<const client::Point>());
      if (!ok) {
        std::fprintf(stderr, "send: %s\n", ok.error().message.c_str());
        return false;
      }
      sent.push_back(at);
      at += n;
    }
    const std::size_t start = sent.front();
    sent.pop_front();
    const auto block = helper.receive_block();
    if (!block) {
      std::fprintf(stderr, "receive: %s\n", block.error().message.c_str());
      return false;
    }
    std::memcpy(out_left + start, block->left.data(), block->left.size_bytes());
    std::memcpy(out_right + start, block->right.data(), block->right.size_bytes());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const Settings s = settings_of(argc, argv);
  const auto frames = static_cast<std::size_t>(s.minutes * 60.0 * 48000.0);
  std::vector<float> left(frames);
  std::vector<float> right(frames);
  std::uint32_t state = 1;
  for (std::size_t i = 0; i < frames; ++i) {
    state = state * 1664525u + 1013904223u;
    left[i] = static_cast<float>(state >> 8) / static_cast<float>(1u << 24) - 0.5f;
    right[i] = -left[i];
  }
  std::vector<float> out(2 * frames);

  client::Options options;
  options.helper = s.helper;
  options.rate = 48000;
  options.max_block = static_cast<std::uint32_t>(s.block);
  auto helper = client::Helper::start(s.bundle, s.cid, options);
  if (!helper) {
    std::fprintf(stderr, "start: %s\n", helper.error().message.c_str());
    return 1;
  }
  for (int i = 0; i < s.runs; ++i) {
    if (s.on_cue) {
      char cue[16];
      if (std::fgets(cue, sizeof cue, stdin) == nullptr) return 0;
    }
    const auto started = Clock::now();
    const double cpu_started = cpu_seconds();
    if (!run(*helper, s, left, right, out.data(), out.data() + frames)) return 1;
    const std::chrono::duration<double> took = Clock::now() - started;
    std::printf("%.4f %.4f\n", took.count(), cpu_seconds() - cpu_started);
    std::fflush(stdout);
  }
  return 0;
}
