#pragma once
// The access probes: a TCP connection, writing a file, reading a file. They answer only through
// their result and print nothing. Main thread; a net probe blocks for up to CONNECT_TIMEOUT.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <sys/socket.h>

namespace tidewell_vsthost::helper {

// ProbeKind: which access a probe tries.
// A plain value; nothing owned.
enum class ProbeKind { net, write, read };

inline constexpr std::chrono::seconds CONNECT_TIMEOUT{2};

// The probe kind named by `word` ("net", "write", "read", compared exactly), or nothing.
std::optional<ProbeKind> probe_kind_of(std::string_view word) noexcept;

// SocketAddress: a numeric IPv4 or IPv6 socket address ready for connect().
// A plain value; nothing owned.
struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
};

// Reads "a.b.c.d:port" or "[ipv6]:port" (numeric addresses only, port 0..65535 in decimal digits).
// Host names, a missing port or anything else give nothing.
std::optional<SocketAddress> socket_address_of(std::string_view text) noexcept;

// True when a TCP connection to `target` was established within CONNECT_TIMEOUT; it is closed at
// once without sending anything.
bool probe_net(const std::string& target) noexcept;

// True when `path` was created (or truncated) and now holds the single byte "x".
bool probe_write(const std::string& path) noexcept;

// True when the whole of `path` was read; the contents are discarded.
bool probe_read(const std::string& path) noexcept;

// Runs the probe of `kind` on `target`: true when the access succeeded.
bool probe(ProbeKind kind, const std::string& target) noexcept;

}  // namespace tidewell_vsthost::helper
