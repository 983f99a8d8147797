// TIDEWELL_REALTIME where the helper may not take the priority itself (in the sandbox, with a
// RLIMIT_RTPRIO of 0 and no privilege to raise it): it asks the system's real-time broker, here a
// stand-in on a private bus (dbus-daemon with a configuration of the test's own). What the broker
// grants, caps or refuses reaches the serving thread alone, in at most one line on standard error;
// and the helper lets go of its connection to the bus before it loads the plug-in.

#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "e2e/realtime/serving.hpp"
#include "e2e/realtime/threads.hpp"
#include "e2e/support/client.hpp"
#include "e2e/support/fixture_bundle.hpp"
#include "e2e/support/process.hpp"
#include "test_paths.hpp"

namespace realtime_test {
namespace {

using namespace std::chrono_literals;
using test_support::Child;
using test_support::HelperClient;
using test_support::SpawnOptions;
using test_support::TempDir;

constexpr const char* DBUS_DAEMON = "/usr/bin/dbus-daemon";
constexpr const char* SETPRIV = "/usr/bin/setpriv";
constexpr const char* PRLIMIT = "/usr/bin/prlimit";

// The next line `fd` gives within `deadline` (without its newline); nothing when it ends first.
std::optional<std::string> read_line(int fd, std::string& pending, std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (const auto end = pending.find('\n'); end != std::string::npos) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char bytes[256];
    const ssize_t got = ::read(fd, bytes, sizeof bytes);
    if (got <= 0) return std::nullopt;
    pending.append(bytes, static_cast<std::size_t>(got));
  }
}

// Reader: the lines of one child's standard output. A local of the test.
struct Reader {
  Child child;
  std::string pending;
  std::optional<std::string> line(std::chrono::milliseconds deadline = 10s) {
    return read_line(child.stdout_fd(), pending, deadline);
  }
};

// A bus of the test's own, any user may connect to and any name owned on.
Reader start_bus(const TempDir& dir) {
  std::ofstream(dir / "bus.conf") << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                     "<busconfig><type>system</type><listen>unix:path="
                                  << (dir / "bus") << "</listen><auth>EXTERNAL</auth>"
                                  << "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
                                     "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/></policy></busconfig>\n";
  return Reader{Child::spawn(DBUS_DAEMON, {DBUS_DAEMON, "--config-file=" + (dir / "bus.conf"), "--nofork",
                                           "--nopidfile", "--print-address=1"}),
                {}};
}

TEST(RealtimeBroker, WhereTheLimitsGiveNothingTheBrokerIsAskedForTheServingThreadAlone) {
  ASSERT_EQ(::access(DBUS_DAEMON, X_OK), 0) << "dbus-daemon is needed (Debian's dbus-daemon)";
  if (::geteuid() != 0) GTEST_SKIP() << "the stand-in broker sets other processes' policies: it needs root";
  const TempDir dir;
  const std::string bundle = test_support::make_effect_bundle(dir);
  const std::string refused = "tidewell-vst: real-time priority 20 refused (Operation not permitted; RLIMIT_RTPRIO 0";
  const struct Case {
    const char* what;
    const char* broker;  // the stand-in's highest priority, or nullptr for no broker on the bus
    bool refuses;
    bool bus;            // false: the address names no bus at all
    int policy;
    int priority;
    std::string err;     // all of its standard error after the sandbox's line
  } cases[] = {
      {"granted as asked", "20", false, true, ROUND_ROBIN, 20, ""},
      {"the broker's highest is lower", "10", false, true, ROUND_ROBIN, 10,
       refused + "): the real-time broker's highest is 10: serving at real-time priority 10\n"},
      {"the broker refuses", "20", true, true, ORDINARY, 0,
       refused + "; the real-time broker: Operation not permitted): serving at ordinary priority\n"},
      {"no broker on the bus", nullptr, false, true, ORDINARY, 0, refused + "): serving at ordinary priority\n"},
      {"no bus", nullptr, false, false, ORDINARY, 0, refused + "): serving at ordinary priority\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir busdir;
    std::optional<Reader> bus;
    std::string address = "unix:path=" + (busdir / "none");
    if (c.bus) {
      bus = start_bus(busdir);
      const auto printed = bus->line();
      ASSERT_TRUE(printed.has_value()) << "the bus did not start";
      address = *printed;
    }
    std::optional<Reader> broker;
    if (c.broker != nullptr) {
      SpawnOptions piped;
      piped.stdin_pipe = true;  // the stand-in ends with its input
      std::vector<std::string> argv{test_paths::fake_broker, address, c.broker, "200000"};
      if (c.refuses) argv.emplace_back("refuse");
      broker = Reader{Child::spawn(test_paths::fake_broker, argv, piped), {}};
      ASSERT_EQ(broker->line(), "ready");
    }

    // In the sandbox every capability is gone; the limit is 0 and cannot rise, even where the test
    // itself could raise it (setpriv takes that privilege out of what the helper can have).
    SpawnOptions options;
    options.env = {"TIDEWELL_REALTIME=20", "TIDEWELL_SANDBOX=on", "DBUS_SYSTEM_BUS_ADDRESS=" + address};
    options.through = {SETPRIV, "--bounding-set=-sys_resource", PRLIMIT, "--rtprio=0:0", "--"};
    auto helper = HelperClient::start(bundle, test_support::cid_of_class("Gain"), 48000, 128, options);
    const auto serving = serving_thread_after_one_block(helper);
    ASSERT_TRUE(serving.has_value());
    EXPECT_EQ(serving->policy, c.policy);
    EXPECT_EQ(serving->priority, c.priority);
    if (broker && !c.refuses) {
      // Granted to the serving thread, and only to a helper whose runaway real-time thread the
      // kernel stops; then the helper's connection is gone while the helper serves on.
      EXPECT_EQ(broker->line(), "made " + std::to_string(serving->tid) + " " + std::to_string(c.priority));
      EXPECT_EQ(limit_of(helper.pid(), "Max realtime timeout").second, "200000");
      EXPECT_EQ(broker->line(), "gone " + std::to_string(serving->tid));
      EXPECT_EQ(::kill(helper.pid(), 0), 0);
    }
    if (broker && c.refuses) {
      EXPECT_EQ(broker->line(), "denied " + std::to_string(serving->tid) + ": Operation not permitted");
    }
    const auto exit = helper.finish(30s);
    EXPECT_EQ(exit.status, 0);
    std::string err = exit.err;
    if (err.starts_with("tidewell-vst: sandbox: ")) err.erase(0, err.find('\n') + 1);
    EXPECT_EQ(err, c.err);
    if (broker) broker->child.close_stdin();
  }
}

}  // namespace
}  // namespace realtime_test
