// tidewell_bench: the cost of one block round trip through a `run` helper hosting a pass-through
// effect and the example effect (whose Peak meter reports an output parameter value every block;
// also as blocks with parameter changes, with none and with eight points every block),
// against a baseline child that only echoes the same frames, and the helper's peak memory with the
// example effect loaded. Prints a table; asserts nothing.
//
//   tidewell_bench [--blocks N]      (default 20000 timed blocks per size, after 2000 warm-up blocks)
//   tidewell_bench --echo            (the baseline child: frames from stdin back to stdout, unchanged)

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/support/client.hpp"
#include "e2e/support/fixture_bundle.hpp"
#include "e2e/support/process.hpp"
#include "proto/changed_block.hpp"
#include "test_paths.hpp"

namespace {

using namespace test_support;
namespace proto = tidewell_vsthost::proto;
using Clock = std::chrono::steady_clock;

// Reads exactly `size` bytes; false at the end of input.
bool read_exact(int fd, char* into, std::size_t size) {
  while (size > 0) {
    const ssize_t got = ::read(fd, into, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool write_exact(int fd, const char* from, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, from, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    from += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

std::uint32_t length_of(const char* header) {
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length |= static_cast<std::uint32_t>(static_cast<unsigned char>(header[1 + i])) << (8 * i);
  return length;
}

// The baseline child: the helper's I/O pattern without any work, one read of up to 8 KiB in front
// of the frames and one write per frame.
int echo() {
  std::vector<char> buffer(8192), frame;
  std::size_t start = 0, end = 0;
  const auto take = [&](char* into, std::size_t size) {
    while (size > 0) {
      if (start == end) {
        const ssize_t got = ::read(0, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        start = 0;
        end = static_cast<std::size_t>(got);
      }
      const std::size_t n = std::min(size, end - start);
      std::memcpy(into, buffer.data() + start, n);
      start += n;
      into += n;
      size -= n;
    }
    return true;
  };
  for (;;) {
    char header[5];
    if (!take(header, 5)) return 0;
    frame.assign(header, header + 5);
    frame.resize(5 + length_of(header));
    if (!take(frame.data() + 5, frame.size() - 5)) return 0;
    if (!write_exact(1, frame.data(), frame.size())) return 0;
  }
}

// A block request of `samples` per channel: the specified block, or (with `points`) the block with
// parameter changes, which then carries those points.
std::string block_request(std::size_t samples, const std::vector<proto::Point>* points = nullptr) {
  const std::vector<float> left(samples, 0.25f), right(samples, -0.25f);
  if (points == nullptr) return frame_bytes(tag::BLOCK, block_payload(1, left, right));
  std::vector<std::uint8_t> payload;
  proto::write_changed_block(payload, 1, left, right, *points);
  return frame_bytes(proto::request::CHANGED_BLOCK,
                     std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
}

// Round trips of one block request each; the child must answer each frame with one frame.
std::vector<double> round_trips(Child& child, const std::string& request, std::size_t warm_up, std::size_t count) {
  std::vector<char> reply(request.size() + 64 * 1024);
  std::vector<double> micros;
  micros.reserve(count);
  for (std::size_t i = 0; i < warm_up + count; ++i) {
    const auto began = Clock::now();
    if (!write_exact(child.stdin_fd(), request.data(), request.size()) ||
        !read_exact(child.stdout_fd(), reply.data(), 5) ||
        length_of(reply.data()) > reply.size() - 5 ||
        !read_exact(child.stdout_fd(), reply.data() + 5, length_of(reply.data()))) {
      throw std::runtime_error("the child stopped answering");
    }
    const auto took = Clock::now() - began;
    if (i >= warm_up) micros.push_back(std::chrono::duration<double, std::micro>(took).count());
  }
  return micros;
}

// Result: the figures of one series of round trips. A plain value.
struct Result {
  double per_second = 0;
  double median = 0;
  double p99 = 0;
};

Result summarise(std::vector<double> micros) {
  double total = 0;
  for (double m : micros) total += m;
  std::sort(micros.begin(), micros.end());
  return {static_cast<double>(micros.size()) / (total / 1e6), micros[micros.size() / 2],
          micros[std::min(micros.size() - 1, micros.size() * 99 / 100)]};
}

Child start_helper(const std::string& bundle, const std::string& cid, std::size_t max_block) {
  SpawnOptions options;
  options.stdin_pipe = true;
  Child child = Child::spawn(test_paths::helper, {test_paths::helper, "run", bundle, cid, "48000", std::to_string(max_block)},
                             options);
  char header[5];
  if (!read_exact(child.stdout_fd(), header, 5) || header[0] != tag::READY) throw std::runtime_error("no ready frame");
  std::string payload(length_of(header), '\0');
  read_exact(child.stdout_fd(), payload.data(), payload.size());
  return child;
}

std::string self_path() {
  std::vector<char> path(4096);
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) throw std::runtime_error("cannot find this program");
  return std::string(path.data(), static_cast<std::size_t>(n));
}

// The first class id in the scan report of a bundle.
std::string first_cid(const std::string& bundle) {
  const Exit scan = run_process(test_paths::helper, {test_paths::helper, "scan", bundle}, std::chrono::seconds(20));
  const auto at = scan.out.find("\"cid\":\"");
  if (scan.status != 0 || at == std::string::npos) throw std::runtime_error("cannot scan " + bundle + ": " + scan.err);
  return scan.out.substr(at + 7, 32);
}

// The helper's peak resident memory in KiB (VmHWM), read while it runs.
long peak_rss_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t blocks = 20000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--echo") == 0) return echo();
    if (std::strcmp(argv[i], "--blocks") == 0 && i + 1 < argc) blocks = std::stoul(argv[++i]);
  }
  const std::size_t warm_up = std::max<std::size_t>(blocks / 10, 100);
  try {
    TempDir dir;
    const std::string bundle = make_effect_bundle(dir, "Bench");
    const std::string pass = cid_of_class("Pass");
    const std::string self = self_path();
    const std::string example = std::string(test_paths::examples) + "/TidewellGain.vst3";
    const std::string example_cid = first_cid(example);
    std::printf("%-8s %-9s %12s %12s %12s\n", "samples", "child", "blocks/s", "median us", "p99 us");
    for (const std::size_t samples : {std::size_t{512}, std::size_t{64}}) {
      const auto hosted = [&](const std::string& in_bundle, const std::string& cid, const std::string& request) {
        Child helper = start_helper(in_bundle, cid, 512);
        const Result result = summarise(round_trips(helper, request, warm_up, blocks));
        helper.finish(std::chrono::seconds(10));
        return result;
      };
      // The example's Gain and Pan, four points each across the block: eight changes every block.
      std::vector<proto::Point> eight;
      for (std::uint32_t id = 0; id < 2; ++id) {
        for (std::uint32_t k = 0; k < 4; ++k) {
          eight.push_back({id, static_cast<std::uint32_t>(k * (samples - 1) / 3), 0.5 + 0.1 * k});
        }
      }
      const std::vector<proto::Point> none;
      const Result passing = hosted(bundle, pass, block_request(samples));
      const Result metering = hosted(example, example_cid, block_request(samples));
      const Result unchanged = hosted(example, example_cid, block_request(samples, &none));
      const Result changing = hosted(example, example_cid, block_request(samples, &eight));
      SpawnOptions options;
      options.stdin_pipe = true;
      Child baseline_child = Child::spawn(self, {self, "--echo"}, options);
      const Result baseline = summarise(round_trips(baseline_child, block_request(samples), warm_up, blocks));
      baseline_child.finish(std::chrono::seconds(10));
      const auto line = [&](const char* child, const Result& r) {
        std::printf("%-8zu %-9s %12.0f %12.2f %12.2f\n", samples, child, r.per_second, r.median, r.p99);
      };
      line("pass", passing);
      line("example", metering);
      line("ex+0pts", unchanged);
      line("ex+8pts", changing);
      line("baseline", baseline);
      for (const auto& [child, r] : {std::pair{"pass", passing}, std::pair{"example", metering},
                                     std::pair{"ex+0pts", unchanged}, std::pair{"ex+8pts", changing}}) {
        std::printf("%-8zu ratio %s/baseline: median %.2f, throughput %.2f\n", samples, child,
                    r.median / baseline.median, baseline.per_second / r.per_second);
      }
    }

    Child gain = start_helper(example, example_cid, 512);
    round_trips(gain, block_request(512), 0, 1000);
    const long peak = peak_rss_kib(gain.pid());
    gain.finish(std::chrono::seconds(10));
    std::printf("peak RSS of the helper with %s loaded, after 1000 blocks: %ld KiB\n", "TidewellGain", peak);
    std::printf("%zu timed blocks per series after %zu warm-up blocks\n", blocks, warm_up);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tidewell_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
