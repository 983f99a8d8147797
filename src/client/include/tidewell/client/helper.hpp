#pragma once
// A running `tidewell-vst run` child and the requests a parent makes of it.

#include <sys/types.h>

#include <cstdint>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tidewell/client/failure.hpp"
#include "tidewell/client/in_flight.hpp"
#include "tidewell/client/options.hpp"
#include "tidewell/client/parameters.hpp"
#include "tidewell/client/state.hpp"

namespace tidewell_vsthost::client {

// Ready: what the helper says once the effect is running.
struct Ready {
  std::uint32_t latency = 0;  // samples the effect delays its output by
  std::string name;           // the effect's name
};

// BlockView: the processed samples of one block, views into the helper's reply, and for a block
// sent with changes the last value of each output parameter the effect reported in it (meters).
// Owns nothing; valid until the Helper's next request.
struct BlockView {
  std::span<const float> left;
  std::span<const float> right;
  std::span<const OutputValue> outputs;
};

enum class LinkOutcome;  // the library's own (how a wait on a helper's pipes ended)

// Helper: one running `tidewell-vst run` child hosting one effect. Owns the child process and its
// pipes: the child is ended and reaped when the Helper goes, when a request passes its deadline, and
// when its output ends. Owned by the parent; used by one thread at a time.
class Helper {
 public:
  // Starts the helper hosting the class `class_id` (32 hex digits) of `bundle` and waits up to
  // options.start_deadline for its first frame. The Failure carries the helper's own error text and
  // exit status when it refused ("it wouldn't make that effect", status 1).
  static Result<Helper> start(std::string bundle, std::string class_id, Options options = {});

  Helper(Helper&&) noexcept;
  Helper& operator=(Helper&&) noexcept;
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;
  // Closes the helper's input and gives it options.exit_deadline to exit before killing it; reaps it.
  ~Helper();

  const Ready& ready() const noexcept { return ready_; }
  // False once a failure has ended the helper (until restart).
  bool running() const noexcept;
  // The child's process id, or -1 when none is running.
  pid_t pid() const noexcept;
  // The walls of the sandbox the running helper named on its standard error ("namespaces (user, …);
  // …"), once that line has been read; empty when it is not sandboxed, or its errors are discarded.
  std::string sandbox_walls() const;
  // Read and changed freely between requests: deadlines and on_change apply to the next request, the
  // rest (helper, rate, max_block, errors) to the next restart.
  Options& options() noexcept { return options_; }

  // Runs the samples through the effect in place; both channels must have the same length.
  Result<> process(std::span<float> left, std::span<float> right);
  // The same with parameter changes: each point's offset counts from the first sample given, and the
  // samples go in blocks of at most max_block, each with the points that fall in it and, where a
  // parameter moves from a point in one block to a point in a later one, points at the blocks' edges
  // on that line. The effect moves from point to point as VST 3 says (most ramp linearly). Every point must name
  // a parameter, fall within the samples and be within 0..1, and each parameter's points must come in
  // offset order; else nothing is sent. The last value of each output parameter the effect reported.
  Result<std::vector<OutputValue>> process(std::span<float> left, std::span<float> right,
                                           std::span<const Point> changes);

  // Blocks in flight, for parents that keep the helper busy while they read and write their own
  // data: send_block sends a block (at most options().max_block samples, as started) without waiting;
  // receive_block waits for the reply to the oldest block sent and gives its samples as views into the
  // reply, valid until the next request. Replies come in order; each wait has the block deadline.
  // Other requests are refused while blocks are in flight.
  Result<> send_block(std::span<const float> left, std::span<const float> right);
  // The same with changes, their offsets within this block (see process with changes).
  Result<> send_block(std::span<const float> left, std::span<const float> right, std::span<const Point> changes);
  Result<BlockView> receive_block();
  std::size_t blocks_in_flight() const noexcept { return in_flight_.size(); }
  // Fetches the plug-in's state; it becomes the state a restart restores.
  Result<State> state();
  // Restores a state; once taken it becomes the state a restart restores.
  Result<> set_state(const State& state);
  // Shows the effect's editor in a window of its own (or brings it to the front); hides it.
  Result<> open_editor();
  Result<> hide_editor();

  // The effect's parameters, in its controller's order, with their current values and texts; an
  // effect without a controller has none. Waits up to options().parameter_deadline, as do these:
  Result<Parameters> parameters();
  // The effect's own text for a normalized value of a parameter ("-6.0 dB"), and the normalized value
  // it reads from such a text; a refused failure with its reason when it cannot convert.
  Result<std::string> text_of(std::uint32_t id, double value);
  Result<double> value_of(std::uint32_t id, std::string_view text);

  // True (once) when a change notice has arrived since the last call. Notices are read while requests
  // wait for their replies, so one is seen at the latest with the next reply.
  bool take_change_notice() noexcept;

  // Ends the running helper (if any) and starts a new one with the current options, then restores the
  // last state fetched or restored, if any.
  Result<> restart();

  // Closes the helper's input and waits up to options.exit_deadline for it to exit (then kills it).
  // Its exit status; a failure when it did not exit cleanly by itself.
  Result<int> close();

 private:
  struct Running;
  Helper(std::string bundle, std::string class_id, Options options);
  Result<> launch();
  Result<> exchange(std::uint8_t tag, std::span<const std::uint8_t> payload, std::chrono::milliseconds deadline,
                    std::uint8_t reply);
  // A block of these channel lengths can be sent now; else why not.
  Result<> check_block(std::size_t left, std::size_t right) const;
  Result<> send_encoded(std::uint8_t tag, std::size_t samples, std::uint32_t cookie);
  Result<> send_request(std::uint8_t tag, std::span<const std::uint8_t> payload, std::chrono::milliseconds deadline);
  Result<> await_reply(std::uint8_t reply, std::chrono::milliseconds deadline);
  Failure end_with(Failure failure);
  Failure end_after_output_ended();
  // The one reading of a failed wait on the helper's pipes: its end, a deadline and a reply too large
  // end the helper; a request too large to send (`sending`) fails alone. Never given ok.
  Failure link_failure(LinkOutcome outcome, bool sending);
  void note_change();

  std::string bundle_;
  std::string class_id_;
  Options options_;
  Ready ready_;
  std::unique_ptr<Running> running_;
  std::optional<Failure> ended_;     // why the helper is gone, repeated to every later request
  std::optional<State> last_state_;  // what restart restores
  // Sent blocks whose replies are still to come, oldest first: their cookies and lengths.
  InFlightQueue in_flight_;
  bool input_closed_ = false;  // it stopped reading with blocks in flight: their replies are read out first
  std::uint32_t cookie_ = 0;
  bool changed_ = false;
};

}  // namespace tidewell_vsthost::client
