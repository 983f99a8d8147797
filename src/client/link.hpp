#pragma once
// Frames between a parent and a running helper, over its standard input and output.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "deadline.hpp"
#include "posix/fd.hpp"
#include "proto/frame.hpp"

namespace tidewell_vsthost::client {

using posix::Fd;

// How a wait on the link ended. (At namespace level so that Helper can name it without this header.)
enum class LinkOutcome {
  ok,
  ended,      // the helper's input or output is closed (it exited or is exiting)
  deadline,   // the deadline passed first
  too_large,  // a frame longer than any reply can be (the stream cannot be trusted any more)
};

// Link: the parent's ends of a running helper's standard input and output, carrying whole frames
// both ways with a deadline on every wait. Owns both descriptors (non-blocking from here on), the bytes
// read but not yet framed and the payload of the last frame read. Owned by a Helper; used by the one
// thread making its requests.
class Link {
 public:
  using Outcome = LinkOutcome;

  // Replies longer than this are taken for garbage: four times the largest request.
  static constexpr std::size_t MAX_REPLY = std::size_t{4} * proto::MAX_FRAME;

  Link(Fd to_helper, Fd from_helper);

  // Writes one frame, header and payload, whole. While the helper's input is full, replies it
  // writes meanwhile are read into the buffer (a helper blocked on writing them would never read on).
  // A helper that has gone away raises no SIGPIPE (the request channel is made so; no signal mask is
  // touched). One system call when the helper's input takes the frame at once.
  Outcome send(std::uint8_t tag, std::span<const std::uint8_t> payload, Deadline until);
  // Reads the next whole frame; tag() and payload() hold it until the next receive.
  Outcome receive(Deadline until);
  std::uint8_t tag() const noexcept { return tag_; }
  proto::Payload& payload() noexcept { return *payload_; }

  // Takes a change notice read along with the last reply, without a system call: true when there was one.
  bool take_waiting_notice();

  // Closes the helper's input: it finishes what it was asked and exits.
  void close_input() noexcept { to_.reset(); }
  // Reads and drops what the helper still writes until its output ends (it exited) or the deadline
  // passes, so that a helper with replies left to write is never stuck on a full pipe.
  void drop_output_until_end(Deadline until);

 private:
  std::size_t buffered() const noexcept { return end_ - start_; }
  // Reads what is there (waiting until the deadline for something) into the buffer.
  Outcome fill(Deadline until);
  // Space at the buffer's end: the unframed bytes moved to its start, or a larger buffer.
  void make_room();
  // Waits until the helper's input takes more, reading its output meanwhile.
  Outcome wait_to_write(Deadline until);

  Fd to_;
  Fd from_;
  std::vector<std::uint8_t> buffer_;  // grows only while replies pile up during a send
  std::size_t start_ = 0;  // unframed bytes are buffer_[start_, end_)
  std::size_t end_ = 0;
  std::uint8_t tag_ = 0;
  std::optional<proto::Payload> payload_;  // kept while frames of the same length follow
};

}  // namespace tidewell_vsthost::client
