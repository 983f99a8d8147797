// The probes of the built helper: they answer through the exit status alone. Network probes only
// ever reach loopback addresses.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "e2e/support/process.hpp"
#include "test_paths.hpp"

namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::string>;

constexpr auto DEADLINE = 30s;

test_support::Exit run_helper(const Args& args) {
  Args argv{test_paths::helper};
  argv.insert(argv.end(), args.begin(), args.end());
  return test_support::run_process(test_paths::helper, argv, DEADLINE);
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Socket: one socket of the test, closed when it goes.
// Owned by the test that opened it.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Socket& operator=(Socket&&) = delete;
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// A TCP socket bound to an ephemeral loopback port, listening with `backlog` unless that is empty.
// Nothing when the address family is not available here.
std::optional<std::pair<Socket, std::uint16_t>> loopback_socket(int family, std::optional<int> backlog) {
  Socket s{::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  if (s.get() < 0) return std::nullopt;
  sockaddr_storage address{};
  socklen_t length;
  if (family == AF_INET) {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    v4->sin_family = AF_INET;
    v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof *v4;
  } else {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    v6->sin6_family = AF_INET6;
    v6->sin6_addr = in6addr_loopback;
    length = sizeof *v6;
  }
  if (::bind(s.get(), reinterpret_cast<sockaddr*>(&address), length) != 0) return std::nullopt;
  if (backlog && ::listen(s.get(), *backlog) != 0) return std::nullopt;
  if (::getsockname(s.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return std::nullopt;
  const auto port = family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                      : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port;
  return std::pair<Socket, std::uint16_t>{std::move(s), ntohs(port)};
}

std::string v4_target(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

void expect_silent_status(const test_support::Exit& exit, int status) {
  EXPECT_FALSE(exit.timed_out);
  EXPECT_EQ(exit.status, status);
  EXPECT_EQ(exit.out, "");
  EXPECT_EQ(exit.err, "");
}

TEST(ProbeNet, ConnectsOnlyToNumericAddressesWithAPort) {
  auto listener = loopback_socket(AF_INET, 16);
  ASSERT_TRUE(listener) << std::strerror(errno);
  const std::string port = std::to_string(listener->second);

  struct Case {
    std::string target;
    int status;
  };
  const Case cases[] = {
      {"127.0.0.1:" + port, 0},
      {"127.0.0.1:000" + port, 0},
      {"localhost:80", 1},
      {"localhost:" + port, 1},
      {"127.0.0.1", 1},
      {"[::1]", 1},
      {"127.0.0.1:", 1},
      {"127.0.0.1:+" + port, 1},
      {"127.0.0.1: " + port, 1},
      {"127.1:" + port, 1},
      {"0x7f.0.0.1:" + port, 1},
      {"[127.0.0.1]:" + port, 1},
      {"[::ffff:127.0.0.1]", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    expect_silent_status(run_helper({"probe", "net", c.target}), c.status);
  }
}

TEST(ProbeNet, ConnectsOverIpv6Loopback) {
  auto listener = loopback_socket(AF_INET6, 16);
  if (!listener) GTEST_SKIP() << "no IPv6 loopback here: " << std::strerror(errno);
  const std::string port = std::to_string(listener->second);
  expect_silent_status(run_helper({"probe", "net", "[::1]:" + port}), 0);
  expect_silent_status(run_helper({"probe", "net", "::1:" + port}), 1);
}

TEST(ProbeNet, ARefusedConnectionFailsWithoutWaitingOutTheTimeout) {
  // Bound but not listening: the port stays ours, and a connection to it is refused.
  auto bound = loopback_socket(AF_INET, std::nullopt);
  ASSERT_TRUE(bound) << std::strerror(errno);
  const auto exit = run_helper({"probe", "net", v4_target(bound->second)});
  expect_silent_status(exit, 1);
  std::printf("refused loopback probe took %.3f s\n", seconds(exit.elapsed));
  RecordProperty("refused_seconds", std::to_string(seconds(exit.elapsed)));
  // A refusal must not be mistaken for silence: waiting the 2-second time-out would show here.
  EXPECT_LT(exit.elapsed, 2s);
}

// True when a non-blocking connect on `fd` is still unanswered after `wait`.
bool still_pending(int fd, std::chrono::milliseconds wait) {
  pollfd entry{fd, POLLOUT, 0};
  return ::poll(&entry, 1, static_cast<int>(wait.count())) == 0;
}

TEST(ProbeNet, AnUnansweredConnectionTimesOut) {
  // A listener that never accepts and has a backlog of 0: once its queue holds a connection, the
  // kernel drops further SYNs, so a new connection stays unanswered.
  auto listener = loopback_socket(AF_INET, 0);
  ASSERT_TRUE(listener) << std::strerror(errno);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(listener->second);

  std::vector<Socket> clients;
  std::optional<int> pending;
  for (int i = 0; i < 32 && !pending; ++i) {
    Socket& client = clients.emplace_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    ASSERT_GE(client.get(), 0) << std::strerror(errno);
    const int result = ::connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (result != 0 && errno != EINPROGRESS) continue;
    if (result != 0 && still_pending(client.get(), 500ms)) pending = client.get();
  }
  if (!pending) GTEST_SKIP() << "this kernel answers every connection to a full backlog, so no address stays silent";

  const auto exit = run_helper({"probe", "net", v4_target(listener->second)});
  std::printf("unanswered loopback probe took %.3f s\n", seconds(exit.elapsed));
  RecordProperty("timeout_seconds", std::to_string(seconds(exit.elapsed)));
  expect_silent_status(exit, 1);
  // It waited out the time-out (a lower bound holds however loaded the machine is)...
  EXPECT_GE(exit.elapsed, 1900ms);
  // ...and did not hang beyond it.
  EXPECT_LT(exit.elapsed, 10s);
  // The listener really stayed silent the whole time: our own pending connection is still unanswered.
  EXPECT_TRUE(still_pending(*pending, 0ms));
}

// A fresh temporary folder, removed with its contents when the fixture goes.
class ProbeFiles : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::path(testing::TempDir()) / "tidewell-probe-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string path(const char* name) const { return (dir_ / name).string(); }

  static void put(const std::string& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
  }
  static std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::filesystem::path dir_;
};

TEST_F(ProbeFiles, WriteLeavesExactlyOneX) {
  const std::string fresh = path("fresh");
  expect_silent_status(run_helper({"probe", "write", fresh}), 0);
  EXPECT_EQ(contents(fresh), "x");

  const std::string longer = path("longer");
  put(longer, "a much longer file than one byte\n");
  expect_silent_status(run_helper({"probe", "write", longer}), 0);
  EXPECT_EQ(contents(longer), "x");
}

TEST_F(ProbeFiles, WriteFailsWhereNoFileCanBeMade) {
  expect_silent_status(run_helper({"probe", "write", path("missing/inner")}), 1);
  EXPECT_FALSE(std::filesystem::exists(path("missing")));
  expect_silent_status(run_helper({"probe", "write", dir_.string()}), 1);
  expect_silent_status(run_helper({"probe", "write", ""}), 1);
}

TEST_F(ProbeFiles, ReadSucceedsOnlyOnAReadableFile) {
  const std::string existing = path("existing");
  put(existing, std::string(200000, 'r'));
  const std::string empty = path("empty");
  put(empty, "");

  expect_silent_status(run_helper({"probe", "read", existing}), 0);
  expect_silent_status(run_helper({"probe", "read", empty}), 0);
  expect_silent_status(run_helper({"probe", "read", path("missing")}), 1);
  expect_silent_status(run_helper({"probe", "read", dir_.string()}), 1);
  expect_silent_status(run_helper({"probe", "read", ""}), 1);
  EXPECT_EQ(contents(existing), std::string(200000, 'r')) << "reading changed the file";
}

}  // namespace
