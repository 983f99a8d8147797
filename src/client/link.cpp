#include "link.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "system.hpp"

namespace tidewell_vsthost::client {
namespace {

// One read fetches a whole block reply of the largest block with its header.
constexpr std::size_t BUFFER_SIZE = 128 * 1024;
static_assert(BUFFER_SIZE >= proto::HEADER_SIZE + sizeof(std::uint32_t) + 2 * sizeof(float) * proto::MAX_BLOCK);

void set_nonblocking(int fd) noexcept {
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

Link::Link(Fd to_helper, Fd from_helper)
    : to_(std::move(to_helper)), from_(std::move(from_helper)), buffer_(BUFFER_SIZE) {
  set_nonblocking(to_.get());
  set_nonblocking(from_.get());
  // The request channel was sized when it was made (system::make_request_channel).
  system::enlarge_pipe(from_.get());
}

Link::Outcome Link::send(std::uint8_t tag, std::span<const std::uint8_t> payload, Deadline until) {
  const auto length = proto::frame_length(payload.size());
  if (!length) return Outcome::too_large;
  if (!to_) return Outcome::ended;
  const auto header = proto::header_bytes(tag, *length);
  const std::size_t total = header.size() + payload.size();
  for (std::size_t done = 0; done < total;) {
    iovec parts[2];
    int count = 0;
    if (done < header.size()) {
      parts[count++] = {const_cast<std::uint8_t*>(header.data() + done), header.size() - done};
    }
    const std::size_t payload_done = done > header.size() ? done - header.size() : 0;
    if (payload_done < payload.size()) {
      parts[count++] = {const_cast<std::uint8_t*>(payload.data() + payload_done), payload.size() - payload_done};
    }
    // No SIGPIPE when the helper has gone: the channel is made so (system::make_request_channel).
    const ssize_t written = system::write_request(to_.get(), parts, count);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      if (const Outcome waited = wait_to_write(until); waited != Outcome::ok) return waited;
    } else {
      return Outcome::ended;
    }
  }
  return Outcome::ok;
}

void Link::make_room() {
  if (start_ == end_) start_ = end_ = 0;
  if (end_ < buffer_.size()) return;
  if (start_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + start_, buffered());
    end_ -= start_;
    start_ = 0;
  } else {
    buffer_.resize(buffer_.size() * 2);
  }
}

Link::Outcome Link::wait_to_write(Deadline until) {
  for (;;) {
    pollfd watched[2] = {{to_.get(), POLLOUT, 0}, {from_.get(), POLLIN, 0}};
    const int ready = ::poll(watched, 2, poll_timeout(until));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || watched[0].revents != 0) return Outcome::ok;  // the write says what it is
    if (watched[1].revents != 0) {
      // Replies to earlier requests: taken in, so that a helper waiting to write them reads on.
      if (const Outcome filled = fill(until); filled != Outcome::ok) return filled;
      continue;
    }
    if (Clock::now() >= until) return Outcome::deadline;
  }
}

Link::Outcome Link::fill(Deadline until) {
  make_room();
  for (;;) {
    // Waits first: what is called for here has not been read yet, and a reply seldom comes before
    // its request has been taken in (one poll, then one read, instead of a read that finds nothing).
    if (!wait_for(from_.get(), false, until)) return Outcome::deadline;
    const ssize_t got = ::read(from_.get(), buffer_.data() + end_, buffer_.size() - end_);
    if (got > 0) {
      end_ += static_cast<std::size_t>(got);
      return Outcome::ok;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return Outcome::ended;
  }
}

Link::Outcome Link::receive(Deadline until) {
  while (buffered() < proto::HEADER_SIZE) {
    if (const Outcome outcome = fill(until); outcome != Outcome::ok) return outcome;
  }
  const proto::Header header =
      proto::header_of(std::span<const std::uint8_t, proto::HEADER_SIZE>(buffer_.data() + start_, proto::HEADER_SIZE));
  if (header.length > MAX_REPLY) return Outcome::too_large;
  start_ += proto::HEADER_SIZE;
  tag_ = header.tag;
  if (!payload_ || payload_->size() != header.length) payload_.emplace(header.length);

  const std::span<std::uint8_t> into = payload_->bytes();
  std::size_t got = std::min(buffered(), into.size());
  if (got != 0) std::memcpy(into.data(), buffer_.data() + start_, got);
  start_ += got;
  // The rest of a long payload goes straight where it belongs.
  while (got < into.size()) {
    const ssize_t n = ::read(from_.get(), into.data() + got, into.size() - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      if (!wait_for(from_.get(), false, until)) return Outcome::deadline;
    } else {
      return Outcome::ended;
    }
  }
  return Outcome::ok;
}

void Link::drop_output_until_end(Deadline until) {
  start_ = end_ = 0;
  while (fill(until) == Outcome::ok) start_ = end_ = 0;
}

bool Link::take_waiting_notice() {
  // Only what was read with the reply: the helper writes a notice in the same write as the block reply
  // it follows, and one not read yet is taken by the next receive.
  if (buffered() < proto::HEADER_SIZE) return false;
  const proto::Header header =
      proto::header_of(std::span<const std::uint8_t, proto::HEADER_SIZE>(buffer_.data() + start_, proto::HEADER_SIZE));
  if (header.tag != proto::reply::CHANGE_NOTICE || header.length != 0) return false;
  start_ += proto::HEADER_SIZE;
  return true;
}

}  // namespace tidewell_vsthost::client
