#pragma once
// The protocol's byte streams: the private descriptors that carry frames, and the 8 KiB buffered
// reader and writer in front of them that the serving thread uses.

#include <sys/uio.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "helper/descriptors.hpp"
#include "proto/frame.hpp"

namespace tidewell_vsthost::helper {

// ProtocolDescriptors: the descriptors the frames travel on, private duplicates of the original
// standard input and output. Owns both; `run` hands them to the serving thread, which uses them until exit.
struct ProtocolDescriptors {
  Fd in;   // invalid when the process was started without a standard input: reads then fail
  Fd out;
};

// Main thread, before any plug-in code is loaded: moves the protocol onto close-on-exec duplicates
// of descriptors 0 and 1 (numbered 3 or above), then points descriptor 1 at descriptor 2 and
// descriptor 0 at /dev/null, so that whatever a plug-in prints cannot corrupt the frame stream.
// Nothing when descriptor 1 cannot be duplicated: there is then no way to reach the parent.
std::optional<ProtocolDescriptors> take_protocol_descriptors() noexcept;

// Any thread (start-up frames on the main thread, replies on the serving thread).
// Writes every byte of the pieces to fd, in order, with as few writes as the descriptor allows
// (interrupted writes are retried; on a non-blocking descriptor that is full, it waits until it can
// write; a write that accepts nothing is a failure). False on failure.
bool write_all(int fd, std::span<iovec> pieces) noexcept;

// Writes one whole frame straight to fd, unbuffered (start-up frames, before the serving thread).
// False on failure, or without writing anything when the payload does not fit the length field.
bool write_frame_to(int fd, std::uint8_t tag, std::span<const std::uint8_t> payload) noexcept;
bool write_frame_to(int fd, std::uint8_t tag, std::string_view payload) noexcept;

// The buffer in front of each protocol descriptor: a page pair, unrelated to the block limit.
inline constexpr std::size_t IO_BUFFER_SIZE = 8 * 1024;
// The largest frame payload Output copies into its buffer rather than writing from where it lies.
inline constexpr std::size_t COPIED_PAYLOAD = 256;

// Input: 8 KiB of buffering in front of the protocol's input descriptor. Owns the buffer, not the
// descriptor; used by the serving thread alone.
class Input {
 public:
  explicit Input(int fd);

  // Serving thread: fills `into` completely, from the buffer first; a read of IO_BUFFER_SIZE bytes or
  // more that finds the buffer empty goes straight into `into`. False at the end of input or on a
  // read error (interrupted reads are retried; on a non-blocking descriptor with nothing to read yet,
  // it waits until there is).
  bool read_exact(std::span<std::uint8_t> into) noexcept;

 private:
  int fd_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t start_ = 0;  // first unread byte
  std::size_t end_ = 0;    // one past the last unread byte
};

// Output: 8 KiB of buffering in front of the protocol's output descriptor. Owns the buffer, not the
// descriptor; used by the serving thread alone.
class Output {
 public:
  explicit Output(int fd);

  // Serving thread: writes one frame (header, then payload) and flushes it. A frame with a payload of
  // at most COPIED_PAYLOAD bytes is copied into the buffer and leaves in one write; a larger one goes
  // out in one gathered write after the buffered bytes, without being copied. False on a write error,
  // or at once, writing nothing, for a payload of 4 GiB or more.
  bool write_frame(std::uint8_t tag, std::span<const std::uint8_t> payload) noexcept;
  bool write_frame(std::uint8_t tag, std::string_view payload) noexcept;
  // The same for a payload in two pieces that lie apart (a processed block and its tail): one gathered
  // write for both, neither copied.
  bool write_frame(std::uint8_t tag, std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail) noexcept;

  // Serving thread: the next frame written leaves with an empty frame of `tag` right behind it, in
  // the same write, so that a parent reading the first frame finds the second beside it without
  // another system call.
  void follow_next_with(std::uint8_t tag) noexcept;

  // Serving thread: writes out whatever is buffered. False on a write error.
  bool flush() noexcept;

 private:
  // The empty frame due behind the next one: its bytes while due, none otherwise. Taken by that write.
  std::span<std::uint8_t> take_trailer() noexcept;

  int fd_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t used_ = 0;
  std::array<std::uint8_t, proto::HEADER_SIZE> trailer_{};
  bool trailer_due_ = false;
};

}  // namespace tidewell_vsthost::helper
