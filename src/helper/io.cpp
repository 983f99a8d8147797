#include "helper/io.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "proto/frame.hpp"

namespace tidewell_vsthost::helper {
namespace {

// The descriptor may belong to an open file the parent set non-blocking: "not now" is no end of the
// stream. Waits until it is ready for `events`; false when waiting itself fails (interrupted waits
// are retried). A hung-up or broken descriptor counts as ready, so the next read or write reports it.
bool wait_until_ready(int fd, short events) noexcept {
  pollfd watch{fd, events, 0};
  for (;;) {
    const int ready = ::poll(&watch, 1, -1);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

bool not_now(int error) noexcept { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

std::optional<ProtocolDescriptors> take_protocol_descriptors() noexcept {
  ProtocolDescriptors fds{private_copy_of(STDIN_FILENO), private_copy_of(STDOUT_FILENO)};
  if (!fds.out) return std::nullopt;
  take_stdin_from_null();
  send_prints_to_stderr();
  return fds;
}

bool write_all(int fd, std::span<iovec> pieces) noexcept {
  std::size_t first = 0;
  while (first < pieces.size()) {
    if (pieces[first].iov_len == 0) {
      ++first;
      continue;
    }
    const ssize_t written = ::writev(fd, &pieces[first], static_cast<int>(pieces.size() - first));
    if (written < 0) {
      if (errno == EINTR) continue;
      if (not_now(errno) && wait_until_ready(fd, POLLOUT)) continue;
      return false;
    }
    if (written == 0) return false;
    // Skip what went out; a piece written in part is moved forward.
    auto left = static_cast<std::size_t>(written);
    while (first < pieces.size() && left >= pieces[first].iov_len) {
      left -= pieces[first].iov_len;
      ++first;
    }
    if (left > 0) {
      pieces[first].iov_base = static_cast<std::uint8_t*>(pieces[first].iov_base) + left;
      pieces[first].iov_len -= left;
    }
  }
  return true;
}

bool write_frame_to(int fd, std::uint8_t tag, std::span<const std::uint8_t> payload) noexcept {
  const auto length = proto::frame_length(payload.size());
  if (!length) return false;
  auto header = proto::header_bytes(tag, *length);
  iovec pieces[2] = {{header.data(), header.size()},
                     {const_cast<std::uint8_t*>(payload.data()), payload.size()}};
  return write_all(fd, pieces);
}

bool write_frame_to(int fd, std::uint8_t tag, std::string_view payload) noexcept {
  return write_frame_to(fd, tag, std::span(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()));
}

Input::Input(int fd) : fd_(fd), buffer_(new std::uint8_t[IO_BUFFER_SIZE]) {}

bool Input::read_exact(std::span<std::uint8_t> into) noexcept {
  while (!into.empty()) {
    if (start_ < end_) {
      const std::size_t take = std::min(end_ - start_, into.size());
      std::memcpy(into.data(), buffer_.get() + start_, take);
      start_ += take;
      into = into.subspan(take);
      continue;
    }
    // The buffer is empty: large reads go straight to their destination, small ones refill it.
    const bool direct = into.size() >= IO_BUFFER_SIZE;
    const ssize_t got = direct ? ::read(fd_, into.data(), into.size()) : ::read(fd_, buffer_.get(), IO_BUFFER_SIZE);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (not_now(errno) && wait_until_ready(fd_, POLLIN)) continue;
      return false;
    }
    if (got == 0) return false;
    if (direct) {
      into = into.subspan(static_cast<std::size_t>(got));
    } else {
      start_ = 0;
      end_ = static_cast<std::size_t>(got);
    }
  }
  return true;
}

Output::Output(int fd) : fd_(fd), buffer_(new std::uint8_t[IO_BUFFER_SIZE]) {}

bool Output::write_frame(std::uint8_t tag, std::span<const std::uint8_t> payload) noexcept {
  const auto length = proto::frame_length(payload.size());
  if (!length) return false;
  const auto header = proto::header_bytes(tag, *length);
  // Short payloads are cheaper to copy next to their header than to gather.
  if (payload.size() <= COPIED_PAYLOAD &&
      used_ + header.size() + payload.size() + trailer_.size() <= IO_BUFFER_SIZE) {
    std::memcpy(buffer_.get() + used_, header.data(), header.size());
    used_ += header.size();
    if (!payload.empty()) std::memcpy(buffer_.get() + used_, payload.data(), payload.size());
    used_ += payload.size();
    const auto trailer = take_trailer();
    if (!trailer.empty()) std::memcpy(buffer_.get() + used_, trailer.data(), trailer.size());
    used_ += trailer.size();
    return flush();
  }
  // Otherwise what is buffered, the header and the payload leave in one gathered write, the payload
  // straight from where it lies.
  auto header_copy = header;
  const auto trailer = take_trailer();
  iovec pieces[4] = {{buffer_.get(), used_},
                     {header_copy.data(), header_copy.size()},
                     {const_cast<std::uint8_t*>(payload.data()), payload.size()},
                     {trailer.data(), trailer.size()}};
  // After a failure the stream is broken mid-frame: nothing buffered could follow it sensibly.
  used_ = 0;
  return write_all(fd_, pieces);
}

bool Output::write_frame(std::uint8_t tag, std::span<const std::uint8_t> head,
                         std::span<const std::uint8_t> tail) noexcept {
  const auto length = proto::frame_length(head.size() + tail.size());
  if (!length) return false;
  auto header = proto::header_bytes(tag, *length);
  const auto trailer = take_trailer();
  iovec pieces[5] = {{buffer_.get(), used_},
                     {header.data(), header.size()},
                     {const_cast<std::uint8_t*>(head.data()), head.size()},
                     {const_cast<std::uint8_t*>(tail.data()), tail.size()},
                     {trailer.data(), trailer.size()}};
  used_ = 0;
  return write_all(fd_, pieces);
}

bool Output::write_frame(std::uint8_t tag, std::string_view payload) noexcept {
  return write_frame(tag, std::span(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()));
}

void Output::follow_next_with(std::uint8_t tag) noexcept {
  trailer_ = proto::header_bytes(tag, 0);
  trailer_due_ = true;
}

std::span<std::uint8_t> Output::take_trailer() noexcept {
  const bool due = std::exchange(trailer_due_, false);
  return due ? std::span<std::uint8_t>(trailer_) : std::span<std::uint8_t>();
}

bool Output::flush() noexcept {
  iovec piece{buffer_.get(), used_};
  used_ = 0;
  return write_all(fd_, std::span(&piece, 1));
}

}  // namespace tidewell_vsthost::helper
