/*
 * Tries one access and reduces the outcome to true or false, whatever the reason for a failure. A
 * word is first turned into a ProbeKind, and probe then hands the target to the matching function.
 * The network path parses a numeric address without any name lookup, starts a non-blocking connect
 * and waits for its result against a deadline; the file paths really write or read, since a
 * successful open alone proves too little. Descriptors are held in Fd objects through the early
 * returns.
 */
#include "helper/probe.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include "helper/descriptors.hpp"

namespace tidewell_vsthost::helper {

namespace {

// "080" gives 80, while "65536" is refused at its last digit. Before each step the value is at
// most 65535, so the multiplication can reach only 655359 and never overflows 32 bits.
std::optional<std::uint16_t> port_of(std::string_view text) noexcept {
  // Leading zeros are allowed; the value is checked after every digit, so no length limit is needed.
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// Waits until a non-blocking connect on `fd` has finished or `timeout` has passed.
bool connected_within(int fd, std::chrono::milliseconds timeout) noexcept {
  // A fixed deadline on the steady clock means that retries after a signal use up the remaining
  // time instead of starting the timeout again.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // Rounded up, so a remaining fraction of a millisecond still waits 1 ms rather than counting
    // as expired.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd, POLLOUT, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    // A socket also becomes ready when its connect has failed, so readiness alone isn't success;
    // SO_ERROR holds the actual outcome, 0 for an established connection.
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return false;
    return error == 0;
  }
}

}  // namespace

std::optional<ProbeKind> probe_kind_of(std::string_view word) noexcept {
  if (word == "net") return ProbeKind::net;
  if (word == "write") return ProbeKind::write;
  if (word == "read") return ProbeKind::read;
  return std::nullopt;
}

std::optional<SocketAddress> socket_address_of(std::string_view text) noexcept {
  // inet_pton needs a terminated string; the longest numeric IPv6 text is 45 characters.
  char host[64];
  SocketAddress out;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find("]:");
    if (close == std::string_view::npos) return std::nullopt;
    // In "[::1]:80" the "]:" is found at 4, so the address is the 3 characters from 1, "::1", and
    // the port text starts at 6.
    const auto address = text.substr(1, close - 1);
    const auto port = port_of(text.substr(close + 2));
    // An address of exactly sizeof host characters is refused too, because the terminator needs a
    // place.
    if (!port || address.size() >= sizeof host) return std::nullopt;
    address.copy(host, address.size());
    host[address.size()] = '\0';
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(*port);
    if (::inet_pton(AF_INET6, host, &v6.sin6_addr) != 1) return std::nullopt;
    std::memcpy(&out.storage, &v6, sizeof v6);
    out.length = sizeof v6;
    return out;
  }
  // Splits at the last colon; an IPv6 text without brackets, such as "::1:80", leaves "::1", which
  // inet_pton refuses as IPv4.
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto address = text.substr(0, colon);
  const auto port = port_of(text.substr(colon + 1));
  if (!port || address.size() >= sizeof host) return std::nullopt;
  address.copy(host, address.size());
  host[address.size()] = '\0';
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  v4.sin_port = htons(*port);
  if (::inet_pton(AF_INET, host, &v4.sin_addr) != 1) return std::nullopt;
  std::memcpy(&out.storage, &v4, sizeof v4);
  out.length = sizeof v4;
  return out;
}

bool probe_net(const std::string& target) noexcept {
  const auto address = socket_address_of(target);
  if (!address) return false;
  // Flags set one by one: macOS's socket takes no SOCK_NONBLOCK or SOCK_CLOEXEC. The probe runs before
  // any other thread, so no child can be started while the socket is not yet closed on exec.
  Fd socket{::socket(address->storage.ss_family, SOCK_STREAM, 0)};
  if (!socket) return false;
  const int status_flags = ::fcntl(socket.get(), F_GETFL);
  if (::fcntl(socket.get(), F_SETFD, FD_CLOEXEC) != 0 || status_flags < 0 ||
      ::fcntl(socket.get(), F_SETFL, status_flags | O_NONBLOCK) != 0) {
    return false;
  }
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address->storage), address->length) == 0) {
    return true;
  }
  // EINPROGRESS means the connection is still being made; any other error is already the final
  // answer.
  if (errno != EINPROGRESS) return false;
  return connected_within(socket.get(), CONNECT_TIMEOUT);
}

bool probe_write(const std::string& path) noexcept {
  Fd file{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
  if (!file) return false;
  const char byte = 'x';
  ssize_t written;
  do {
    written = ::write(file.get(), &byte, 1);
  } while (written < 0 && errno == EINTR);
  // The result of close counts as well, since some file systems report a failed write only then.
  return written == 1 && file.close();
}

bool probe_read(const std::string& path) noexcept {
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (!file) return false;
  char buffer[65536];
  // Reads to the end because opening isn't proof of access: a directory, for instance, can be
  // opened read-only but fails on read. An interrupted read falls through and is tried again.
  while (true) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0 && errno != EINTR) return false;
  }
}

bool probe(ProbeKind kind, const std::string& target) noexcept {
  switch (kind) {
    case ProbeKind::net: return probe_net(target);
    case ProbeKind::write: return probe_write(target);
    case ProbeKind::read: return probe_read(target);
  }
  // Reached only when kind holds a value outside the enumerators.
  return false;
}

}  // namespace tidewell_vsthost::helper
