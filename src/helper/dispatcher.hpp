#pragma once
// The command dispatcher: argument parsing, the number rules of run, and the usage line.
// Everything here runs once, on the main thread, before any command starts.

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "helper/probe.hpp"
#include "proto/limits.hpp"

namespace tidewell_vsthost::helper {

inline constexpr std::string_view USAGE =
    "tidewell-vst scan <bundle> | run <bundle> <class id> <rate> <max block>\n";

// An unsigned decimal number: one optional leading "+", then nothing but ASCII digits (at least one),
// and a value that fits T. Anything else (sign, space, point, exponent, overflow) is nothing.
template <std::unsigned_integral T>
std::optional<T> parse_number(std::string_view text) noexcept {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// RunNumbers: the rate and max block of run, parsed and clamped.
// A plain value; nothing owned.
struct RunNumbers {
  std::uint32_t rate = 0;
  std::size_t max_block = 0;

  friend bool operator==(const RunNumbers&, const RunNumbers&) = default;
};

// Parses both texts (rate as u32, max block as u64) before looking at either; nothing if either fails.
// Then clamps the rate to MIN_RATE..MAX_RATE and the max block to MIN_BLOCK..MAX_BLOCK (proto/limits.hpp).
std::optional<RunNumbers> parse_run_numbers(std::string_view rate, std::string_view max_block) noexcept;

// Commands: what the dispatcher can start, one handler per command and one for the usage line.
// Owns the handlers; main() fills it with the real commands, tests with recording ones.
struct Commands {
  std::function<int(const std::string& bundle)> scan;
  std::function<int(const std::string& bundle, const std::string& class_id, std::uint32_t rate,
                    std::size_t max_block)>
      run;
  std::function<int(ProbeKind kind, const std::string& target)> probe;
  std::function<void()> usage;
};

// Picks the command from the argument list (command word first, exact and case-sensitive), checks
// its arguments and returns the handler's status, or the usage status after calling `usage`.
int dispatch(const std::vector<std::string>& args, const Commands& commands);

// Writes the usage line to standard error.
void write_usage() noexcept;

// The program: dispatches `args` (program path already dropped) to scan, run and the probes.
// Returns the exit status.
int main(std::vector<std::string> args);

}  // namespace tidewell_vsthost::helper
