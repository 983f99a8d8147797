#include "helper/dispatcher.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "helper/io.hpp"
#include "helper/realtime_env.hpp"
#include "helper/run.hpp"
#include "helper/sandbox_env.hpp"
#include "helper/scan.hpp"
#include "platform/platform.hpp"
#include "proto/commands.hpp"
#include "proto/sandbox.hpp"
#include "proto/status.hpp"
#include "proto/tags.hpp"

namespace tidewell_vsthost::helper {

std::optional<RunNumbers> parse_run_numbers(std::string_view rate, std::string_view max_block) noexcept {
  const auto parsed_rate = parse_number<std::uint32_t>(rate);
  const auto parsed_block = parse_number<std::uint64_t>(max_block);
  if (!parsed_rate || !parsed_block) return std::nullopt;
  // Clamped while still 64 bits wide, so the conversion to size_t never narrows.
  const auto block = std::clamp<std::uint64_t>(*parsed_block, proto::MIN_BLOCK, proto::MAX_BLOCK);
  return RunNumbers{std::clamp(*parsed_rate, proto::MIN_RATE, proto::MAX_RATE), static_cast<std::size_t>(block)};
}

int dispatch(const std::vector<std::string>& args, const Commands& commands) {
  const auto usage = [&] {
    commands.usage();
    return proto::STATUS_USAGE;
  };
  if (args.empty()) return usage();
  const std::string& word = args[0];
  if (word == proto::COMMAND_SCAN && args.size() >= 2) {
    return commands.scan(args[1]);
  }
  if (word == proto::COMMAND_RUN && args.size() >= 5) {
    const auto numbers = parse_run_numbers(args[3], args[4]);
    if (!numbers) return usage();
    return commands.run(args[1], args[2], numbers->rate, numbers->max_block);
  }
  if (word == proto::COMMAND_PROBE && args.size() >= 3) {
    const auto kind = probe_kind_of(args[1]);
    if (!kind) return usage();
    return commands.probe(*kind, args[2]);
  }
  return usage();
}

void write_usage() noexcept {
  std::fwrite(USAGE.data(), 1, USAGE.size(), stderr);
  std::fflush(stderr);
}

namespace {

// The sandbox's refusal: one line on standard error (and, for run, the error frame too).
int refuse(const std::string& reason) {
  std::fprintf(stderr, "tidewell-vst: %s\n", reason.c_str());
  std::fflush(stderr);
  return proto::STATUS_FAILED;
}

void say_walls(const std::string& walls) {
  std::fprintf(stderr, "%.*s%s\n", static_cast<int>(proto::SANDBOX_LINE.size()), proto::SANDBOX_LINE.data(), walls.c_str());
  std::fflush(stderr);
}

}  // namespace

int main(std::vector<std::string> args) {
  // Each command enters the sandbox the parent asked for first of all: before any plug-in code is
  // loaded and before any thread starts.
  const Commands commands{
      .scan = [](const std::string& bundle) {
        if (const auto walls = enter_sandbox(bundle); !walls) return refuse(walls.error());
        return scan(bundle);
      },
      .run = [](const std::string& bundle, const std::string& class_id, std::uint32_t rate, std::size_t max_block) {
        // Before the sandbox drops the privilege that real time may need.
        auto realtime = prepare_realtime_from_environment(rate, max_block);
        const auto walls = enter_sandbox(bundle);
        if (!walls) {
          (void)write_frame_to(STDOUT_FILENO, proto::reply::ERROR, walls.error());
          return refuse(walls.error());
        }
        // The one line a sandboxed run writes on standard error: which walls are up.
        if (!walls->empty()) say_walls(*walls);
        return run(bundle, class_id, rate, max_block, std::move(realtime));
      },
      .probe = [](ProbeKind kind, const std::string& target) {
        if (const auto walls = enter_sandbox({}); !walls) return refuse(walls.error());
        return probe(kind, target) ? proto::STATUS_OK : proto::STATUS_FAILED;
      },
      .usage = write_usage,
  };
  const int status = dispatch(args, commands);
  platform::remove_private_temp();
  return status;
}

}  // namespace tidewell_vsthost::helper
