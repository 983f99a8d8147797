#pragma once
// The parent side of the frame protocol for end-to-end tests: a `run` helper spawned with pipes,
// frames written to it, replies read back with a deadline, and the helper reaped with a deadline.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/support/process.hpp"

namespace test_support {

// Frame: one frame as read from the helper. A plain value.
struct Frame {
  std::uint8_t tag = 0;
  std::string payload;

  friend bool operator==(const Frame&, const Frame&) = default;
};

// Tags as the tests spell them.
namespace tag {
inline constexpr std::uint8_t BLOCK = 1, SET_STATE = 2, STATE = 3, OPEN_EDITOR = 4, HIDE_EDITOR = 5, READY = 6,
                              ERROR = 7, DONE = 8, CHANGE_NOTICE = 9;
}

std::string le32(std::uint32_t value);
// Header and payload, as one string of bytes.
std::string frame_bytes(std::uint8_t tag, std::string_view payload);
std::string block_payload(std::uint32_t cookie, const std::vector<float>& left, const std::vector<float>& right);
std::string state_payload(std::string_view component, std::string_view controller);

// DecodedBlock: a block payload taken apart. A plain value.
struct DecodedBlock {
  std::uint32_t cookie = 0;
  std::vector<float> left;
  std::vector<float> right;
};
std::optional<DecodedBlock> decode_block(std::string_view payload);
// The two parts of a state payload; nothing when it is not one.
std::optional<std::pair<std::string, std::string>> decode_state(std::string_view payload);

// HelperClient: one `run` helper and the test's ends of its pipes.
// Owns the child (killed and reaped when the client goes) and the bytes read but not yet framed.
class HelperClient {
 public:
  // Spawns the helper with `run <bundle> <class id> <rate> <max block>`.
  static HelperClient start(const std::string& bundle, const std::string& class_id, std::uint32_t rate = 48000,
                            std::uint32_t max_block = 512, const SpawnOptions& options = {});
  // Spawns the helper with any arguments after the program name.
  static HelperClient start_args(const std::vector<std::string>& args, SpawnOptions options = {});

  // Writes the frame in one write; false when the helper no longer reads.
  bool send(std::uint8_t tag, std::string_view payload = {});
  bool send_raw(std::string_view bytes);

  // The next frame, or nothing when the output ends (or the deadline passes) before a whole frame.
  std::optional<Frame> read_frame(std::chrono::milliseconds deadline = std::chrono::seconds(10));
  // send, then read_frame.
  std::optional<Frame> request(std::uint8_t tag, std::string_view payload = {},
                               std::chrono::milliseconds deadline = std::chrono::seconds(10));

  // True when the helper's output reaches its end within the deadline with nothing more written
  // (its input stays open); false when bytes arrive (kept for read_frame) or the deadline passes.
  bool output_ends(std::chrono::milliseconds deadline);

  // Closes the helper's input, reads its output and error to their end and reaps it, within the
  // deadline. `out` of the result holds only what no read_frame consumed.
  Exit finish(std::chrono::milliseconds deadline = std::chrono::seconds(10));

  pid_t pid() const noexcept { return child_.pid(); }
  Child& child() noexcept { return child_; }

 private:
  explicit HelperClient(Child child) : child_(std::move(child)) {}
  enum class Fill { more, end, deadline };
  // Reads more output into pending_.
  Fill fill(std::chrono::steady_clock::time_point until);

  Child child_;
  std::string pending_;
};

}  // namespace test_support
