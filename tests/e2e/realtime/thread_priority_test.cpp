// TIDEWELL_REALTIME against the real helper: only the serving thread takes the priority asked for,
// within RLIMIT_RTPRIO when the helper has no privilege (a user namespace, as the sandbox leaves it);
// what it cannot have is said in one line on standard error and the helper serves on.

#include <sched.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/realtime/serving.hpp"
#include "e2e/realtime/threads.hpp"
#include "e2e/support/client.hpp"
#include "e2e/support/fixture_bundle.hpp"

namespace realtime_test {
namespace {

using namespace std::chrono_literals;
using test_support::HelperClient;
using test_support::SpawnOptions;
using test_support::TempDir;

// True when a thread of this process may take SCHED_FIFO (root, or a high enough RLIMIT_RTPRIO).
bool fifo_allowed() {
  bool allowed = false;
  std::thread([&] {
    const sched_param param{.sched_priority = 1};
    allowed = ::sched_setscheduler(0, SCHED_FIFO, &param) == 0;
  }).join();
  return allowed;
}

// True when this process may make a user namespace (the cases without privilege need one).
bool user_namespaces_work() {
  return test_support::run_process("/usr/bin/unshare", {"/usr/bin/unshare", "-U", "/bin/true"}, 10s).status == 0;
}

// True when this process may raise its hard RLIMIT_RTPRIO (CAP_SYS_RESOURCE; containers often drop it),
// which the cases with a limit above 0 need. Tried in a child, so the test's own limit stays.
bool rtprio_can_rise() {
  return test_support::run_process("/usr/bin/prlimit", {"/usr/bin/prlimit", "--rtprio=30:30", "--", "/bin/true"}, 10s)
             .status == 0;
}

TEST(RealtimeServing, OnlyTheServingThreadTakesWhatTheLimitAllowsAndARefusalIsOneLine) {
  if (!fifo_allowed()) GTEST_SKIP() << "this process may not take SCHED_FIFO, so neither may its helpers";
  const bool namespaces = user_namespaces_work();
  const bool limits_rise = rtprio_can_rise();
  const TempDir dir;
  const std::string bundle = test_support::make_effect_bundle(dir);
  const std::string refused = "tidewell-vst: real-time priority 20 refused (Operation not permitted; RLIMIT_RTPRIO ";
  const std::string not_a_priority = ", not off or a priority from 1 to 99: serving at ordinary priority\n";
  const struct Case {
    const char* what;
    std::string realtime;          // TIDEWELL_REALTIME, or "" for none
    std::string rtprio;            // prlimit's soft:hard, or "" for the test's own
    bool user_namespace;           // started without privilege
    std::vector<std::string> env;  // more of the helper's environment
    int policy;
    int priority;
    std::string err;               // all of its standard error
    std::string limits;            // its RLIMIT_RTPRIO, soft and hard, when that matters
    bool raises_limit = false;     // the case needs a hard limit above 0, or the helper to raise it
  } cases[] = {
      {"privileged", "20", "", false, {}, FIFO, 20, "", ""},
      {"privileged, limit 0: raised for later", "20", "0:0", false, {}, FIFO, 20, "", "20 20", true},
      // The sandbox drops every capability: there the limit alone decides, as it raised it beforehand.
      {"privileged, in the sandbox", "20", "", false, {"TIDEWELL_SANDBOX=on"}, limits_rise ? FIFO : ORDINARY,
       limits_rise ? 20 : 0, limits_rise ? "" : refused + "0): serving at ordinary priority\n", ""},
      {"unprivileged, limit 0", "20", "0:0", true, {}, ORDINARY, 0, refused + "0): serving at ordinary priority\n", ""},
      {"unprivileged, soft limit raised to the hard one", "20", "0:30", true, {}, FIFO, 20, "", "20 30", true},
      {"unprivileged, limit below the priority", "20", "5:5", true, {}, FIFO, 5,
       refused + "5): serving at real-time priority 5\n", "", true},
      {"off", "off", "", false, {}, ORDINARY, 0, "", ""},
      {"unset", "", "", false, {}, ORDINARY, 0, "", ""},
      {"not a number", "high", "", false, {}, ORDINARY, 0, "tidewell-vst: TIDEWELL_REALTIME is \"high\"" + not_a_priority, ""},
      {"above 99", "100", "", false, {}, ORDINARY, 0, "tidewell-vst: TIDEWELL_REALTIME is \"100\"" + not_a_priority, ""},
      {"zero", "0", "", false, {}, ORDINARY, 0, "tidewell-vst: TIDEWELL_REALTIME is \"0\"" + not_a_priority, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.user_namespace && !namespaces) {
      ADD_FAILURE() << "unshare -U does not work here: the unprivileged cases cannot run";
      continue;
    }
    if (c.raises_limit && !limits_rise) {
      std::cout << "not run here (this process may not raise RLIMIT_RTPRIO): " << c.what << "\n";
      continue;
    }
    SpawnOptions options;
    options.env = c.env;
    options.env.push_back("TIDEWELL_REALTIME=" + c.realtime);
    if (!c.rtprio.empty()) options.through = {"/usr/bin/prlimit", "--rtprio=" + c.rtprio, "--"};
    if (c.user_namespace) {
      if (options.through.empty()) options.through.push_back("/usr/bin/unshare");
      else options.through.push_back("unshare");
      options.through.push_back("-U");
    }
    auto helper = HelperClient::start(bundle, test_support::cid_of_class("Gain"), 48000, 128, options);
    const auto serving = serving_thread_after_one_block(helper);
    ASSERT_TRUE(serving.has_value());
    EXPECT_EQ(serving->policy, c.policy);
    EXPECT_EQ(serving->priority, c.priority);
    if (!c.limits.empty()) {
      const auto [soft, hard] = limit_of(helper.pid(), "Max realtime priority");
      EXPECT_EQ(soft + " " + hard, c.limits);
    }
    const auto exit = helper.finish(30s);
    EXPECT_EQ(exit.status, 0);
    // (A sandboxed helper names its walls first.)
    std::string err = exit.err;
    if (err.starts_with("tidewell-vst: sandbox: ")) err.erase(0, err.find('\n') + 1);
    EXPECT_EQ(err, c.err);
  }
}

}  // namespace
}  // namespace realtime_test
