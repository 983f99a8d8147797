// Helper against the stand-in: start-up, blocks, state, editor requests, change notices, and every
// way a helper can end (each reaped, none able to hang the parent).

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

#include "client_paths.hpp"
#include "tidewell/client/helper.hpp"
#include "unit/client/no_children.hpp"
#include "unit/client/standin/commands.hpp"

namespace {

using namespace tidewell_vsthost::client;
using namespace std::chrono_literals;
using Kind = Failure::Kind;
using client_test::no_children;

const std::string ANY_CID(32, '0');

Options standin_options() {
  Options options;
  options.helper = client_paths::standin;
  // Generous: a loaded machine may be slow; tests of a deadline set a short one where it matters.
  options.start_deadline = 30s;
  options.block_deadline = 30s;
  options.exit_deadline = 30s;
  return options;
}

Helper started(const std::string& behaviour, Options options = standin_options()) {
  auto helper = Helper::start(behaviour, ANY_CID, std::move(options));
  if (!helper) throw std::runtime_error("the stand-in didn't start: " + helper.error().message);
  return std::move(*helper);
}

// A block of n samples per channel, 0.5, 1.5, … on the left and the same negated on the right, its
// first left sample replaced by `command` when one is given.
struct Samples {
  std::vector<float> left;
  std::vector<float> right;
  explicit Samples(std::size_t n, float command = 0.0f) : left(n), right(n) {
    for (std::size_t i = 0; i < n; ++i) {
      left[i] = static_cast<float>(i) + 0.5f;
      right[i] = -left[i];
    }
    if (command != 0.0f && n > 0) left[0] = command;
  }
};

Result<> process(Helper& helper, Samples& samples) { return helper.process(samples.left, samples.right); }

TEST(HelperStart, GivesTheReadyInformationAndPassesItsNumbers) {
  Helper helper = started("echo");
  EXPECT_EQ(helper.ready().latency, standin::LATENCY);
  EXPECT_EQ(helper.ready().name, "Stand-in");
  EXPECT_TRUE(helper.running());
  EXPECT_GT(helper.pid(), 0);

  // The block size is held to what the helper takes, so the pieces sent always fit it.
  Options options = standin_options();
  options.rate = 44100;
  options.max_block = 100000;
  EXPECT_EQ(started("args", options).ready().name, "44100 8192");
}

TEST(HelperStart, EveryWayOfNotStartingIsReportedAndReaped) {
  struct Case {
    std::string behaviour;
    Kind kind;
    std::string message;
    std::optional<int> status;
  } cases[] = {
      {"refuse", Kind::refused, "it wouldn't make that effect", 1},
      {"exit", Kind::exited, "it exited with status 4", 4},
      {"crash", Kind::crashed, "it crashed (segmentation fault)", std::nullopt},
      {"silent", Kind::stopped_answering, "it stopped answering", std::nullopt},
      {"not-ready", Kind::garbled, "it answered with something that isn't the reply", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    Options options = standin_options();
    // Short only where the deadline is what ends it; a loaded machine may be slow to start the rest.
    options.start_deadline = c.kind == Kind::stopped_answering ? 300ms : 20s;
    const auto before = std::chrono::steady_clock::now();
    const auto helper = Helper::start(c.behaviour, ANY_CID, options);
    ASSERT_FALSE(helper.has_value());
    EXPECT_EQ(helper.error().kind, c.kind);
    EXPECT_EQ(helper.error().message, c.message);
    EXPECT_EQ(helper.error().exit_status, c.status);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 60s) << "a generous bound: it ended, it did not hang";
    EXPECT_TRUE(no_children());
  }
}

TEST(HelperStart, ASignalIsNamedInTheSameWordsOnEverySystem) {
  const std::pair<int, std::string> cases[] = {
      {SIGABRT, "aborted"},          {SIGKILL, "killed"},        {SIGBUS, "bus error"},
      {SIGTERM, "terminated"},       {SIGSYS, "bad system call"}, {SIGILL, "illegal instruction"},
      {SIGFPE, "floating point exception"}, {SIGUSR1, "user defined signal 1"},
  };
  for (const auto& [number, words] : cases) {
    SCOPED_TRACE(words);
    const auto helper = Helper::start("signal-" + std::to_string(number), ANY_CID, standin_options());
    ASSERT_FALSE(helper.has_value());
    EXPECT_EQ(helper.error().kind, Kind::crashed);
    EXPECT_EQ(helper.error().message, "it crashed (" + words + ")");
  }
}

// A parent that keeps SIGPIPE's default action and runs other threads that do not block it: on macOS
// a write to a pipe without reader signals the process, any such thread may take it, and the parent
// dies. The request channel must fail the write with EPIPE instead, without the parent's signal
// handling or any thread's mask touched.
TEST(HelperProcess, AHelperGoneBeforeTheRequestCostsTheParentNoSignal) {
  EXPECT_EXIT(
      {
        std::signal(SIGPIPE, SIG_DFL);
        sigset_t unblocked;
        sigemptyset(&unblocked);
        pthread_sigmask(SIG_SETMASK, &unblocked, nullptr);
        std::thread other([] { std::this_thread::sleep_for(3s); });
        other.detach();
        Helper helper = started("gone");
        // Gone for sure (not yet reaped) before the block is written.
        siginfo_t info{};
        ::waitid(P_PID, static_cast<id_t>(helper.pid()), &info, WEXITED | WNOWAIT);
        Samples block(4096);
        const auto result = process(helper, block);
        sigset_t pending;
        sigpending(&pending);
        sigset_t mask;
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        const bool fine = !result && result.error().helper_ended() &&
                          result.error().message == "it exited with status 0" &&
                          sigismember(&pending, SIGPIPE) == 0 && sigismember(&mask, SIGPIPE) == 0;
        std::fputs(fine ? "" : "not the failure expected, or a SIGPIPE pending or blocked\n", stderr);
        std::_Exit(fine ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A parent that has closed some of its own standard descriptors: the pipes made for the helper then
// get those numbers first, and must still reach the helper as its 0, 1 and 2 (and nothing else).
TEST(HelperStart, AParentWithClosedStandardDescriptorsStillWiresTheHelper) {
  for (const std::vector<int>& closed : {std::vector<int>{0}, std::vector<int>{1, 2}, std::vector<int>{0, 1, 2}}) {
    SCOPED_TRACE(testing::PrintToString(closed));
    EXPECT_EXIT(
        {
          for (const int fd : closed) ::close(fd);
          Options options = standin_options();
          options.errors = HelperErrors::discard;
          auto helper = Helper::start("fds", ANY_CID, options);
          Samples block(64);
          const bool fine = helper && helper->ready().name == "0,1,2" && process(*helper, block).has_value() &&
                            block.left[1] == 3.0f;
          std::_Exit(fine ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST(HelperStart, AHelperThatIsNotThereIsNamed) {
  Options options = standin_options();
  options.helper = "/nonexistent/tidewell-vst";
  const auto helper = Helper::start("echo", ANY_CID, options);
  ASSERT_FALSE(helper.has_value());
  EXPECT_EQ(helper.error().kind, Kind::not_started);
  EXPECT_THAT(helper.error().message, testing::HasSubstr("/nonexistent/tidewell-vst"));
}

TEST(HelperStart, OnlyTheStandardDescriptorsReachIt) {
  // Left open without close-on-exec, as careless parents do.
  const int stray = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(stray, 3);
  const Helper helper = started("fds");
  ::close(stray);
  EXPECT_EQ(helper.ready().name, "0,1,2");
}

TEST(HelperProcess, RunsSamplesInPlaceInPiecesOfTheLargestBlock) {
  Options options = standin_options();
  options.max_block = 16;  // the stand-in refuses any longer block, as "not a block"
  Helper helper = started("echo", options);
  Samples samples(100);
  const Samples original(100);
  ASSERT_TRUE(process(helper, samples).has_value());
  for (std::size_t i = 0; i < 100; ++i) {
    EXPECT_EQ(samples.left[i], original.left[i] * 2.0f) << i;
    EXPECT_EQ(samples.right[i], -original.right[i]) << i;
  }
  Samples none(0);
  EXPECT_TRUE(process(helper, none).has_value());
}

TEST(HelperProcess, ChannelsOfDifferentLengthsAreNotSent) {
  Helper helper = started("echo");
  std::vector<float> left(8), right(7);
  const auto result = helper.process(left, right);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, Kind::bad_request);
  EXPECT_TRUE(helper.running());
}

TEST(HelperProcess, ARefusedBlockLeavesTheHelperServing) {
  Helper helper = started("echo");
  Samples refused(32, standin::REFUSE);
  const auto result = process(helper, refused);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, Kind::refused);
  EXPECT_EQ(result.error().message, "it said 1 to a block");
  EXPECT_FALSE(result.error().helper_ended());
  Samples next(32);
  EXPECT_TRUE(process(helper, next).has_value());
}

TEST(HelperProcess, EveryWayOfEndingIsReportedReapedAndRepeated) {
  struct Case {
    float command;
    Kind kind;
    std::string message;
  } cases[] = {
      {standin::CRASH, Kind::crashed, "it crashed (segmentation fault)"},
      {standin::EXIT, Kind::exited, "it exited with status 4"},
      {standin::HANG, Kind::stopped_answering, "it stopped answering"},
      {standin::WRONG_COOKIE, Kind::garbled, "it answered with something that isn't the reply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Helper helper = started("echo");
    Samples fine(64);
    ASSERT_TRUE(process(helper, fine).has_value());
    if (c.command == standin::HANG) helper.options().block_deadline = 200ms;

    Samples fatal(64, c.command);
    const auto before = std::chrono::steady_clock::now();
    const auto result = process(helper, fatal);
    ASSERT_FALSE(result.has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - before, 20s) << "a generous bound: it ended, it did not hang";
    EXPECT_EQ(result.error().kind, c.kind);
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_TRUE(result.error().helper_ended());
    EXPECT_FALSE(helper.running());
    EXPECT_EQ(helper.pid(), -1);
    EXPECT_TRUE(no_children());

    // Later requests get the same answer at once.
    for (const auto& later : {process(helper, fine), helper.set_state(State::of({}, {})), helper.open_editor()}) {
      ASSERT_FALSE(later.has_value());
      EXPECT_EQ(later.error().message, c.message);
    }
  }
}

TEST(HelperPipeline, BlocksInFlightComeBackInOrderEvenMoreThanThePipesHold) {
  Options options = standin_options();
  options.max_block = 8192;
  Helper helper = started("echo", options);
  // 24 blocks of 64 KiB are more than the pipes hold: the helper can only read on if its
  // replies are taken in while the requests are written.
  constexpr int COUNT = 24;
  for (int i = 0; i < COUNT; ++i) {
    Samples block(8192);
    block.left[1] = static_cast<float>(i);
    ASSERT_TRUE(helper.send_block(block.left, block.right).has_value()) << i;
  }
  EXPECT_EQ(helper.blocks_in_flight(), static_cast<std::size_t>(COUNT));
  const auto refused = helper.state();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, Kind::bad_request);

  const Samples original(8192);
  for (int i = 0; i < COUNT; ++i) {
    const auto processed = helper.receive_block();
    ASSERT_TRUE(processed.has_value()) << i << ": " << processed.error().message;
    ASSERT_EQ(processed->left.size(), 8192u);
    EXPECT_EQ(processed->left[1], static_cast<float>(i) * 2.0f);
    EXPECT_EQ(processed->right[8191], -original.right[8191]);
  }
  EXPECT_EQ(helper.blocks_in_flight(), 0u);
  const auto none = helper.receive_block();
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().kind, Kind::bad_request);
  EXPECT_TRUE(helper.state().has_value());

  Samples too_long(8193);
  EXPECT_EQ(helper.send_block(too_long.left, too_long.right).error().kind, Kind::bad_request);
}

// True once the process has ended (a zombie waiting to be reaped), within a generous bound.
bool ends(pid_t pid) {
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos || text.substr(close + 2, 1) == "Z") return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

TEST(HelperPipeline, AHelperThatEndsWithBlocksInFlightFailsTheBlockItEndedOn) {
  Helper helper = started("echo");
  Samples first(64);
  Samples fatal(64, standin::CRASH);
  ASSERT_TRUE(helper.send_block(first.left, first.right).has_value());
  ASSERT_TRUE(helper.send_block(fatal.left, fatal.right).has_value());
  ASSERT_TRUE(ends(helper.pid()));
  // Nothing reads this one any more; it waits in line behind the two before it.
  Samples late(64);
  ASSERT_TRUE(helper.send_block(late.left, late.right).has_value());
  EXPECT_EQ(helper.blocks_in_flight(), 3u);

  const auto answered = helper.receive_block();
  ASSERT_TRUE(answered.has_value()) << "the reply written before it ended";
  EXPECT_EQ(answered->left[1], first.left[1] * 2.0f);
  const auto ended = helper.receive_block();
  ASSERT_FALSE(ended.has_value());
  EXPECT_EQ(ended.error().message, "it crashed (segmentation fault)");
  EXPECT_EQ(helper.blocks_in_flight(), 0u);
  EXPECT_TRUE(no_children());
}

TEST(HelperProcess, AHelperThatStopsReadingCannotBlockTheWriteOfALargeBlock) {
  Options options = standin_options();
  options.max_block = 8192;  // 64 KiB and more per request: more than a pipe holds
  options.block_deadline = 300ms;
  Helper helper = started("deaf", options);
  Samples large(8192);
  const auto result = process(helper, large);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, Kind::stopped_answering);
  EXPECT_TRUE(no_children());
}

TEST(HelperNotices, AChangeNoticeIsTakenOnceAndReported) {
  int calls = 0;
  Options options = standin_options();
  options.on_change = [&calls] { ++calls; };
  Helper helper = started("echo", options);
  Samples plain(16);
  ASSERT_TRUE(process(helper, plain).has_value());
  EXPECT_FALSE(helper.take_change_notice());

  Samples edit(16, standin::EDIT);
  ASSERT_TRUE(process(helper, edit).has_value());
  Samples after(16);
  ASSERT_TRUE(process(helper, after).has_value());  // seen by now at the latest
  EXPECT_TRUE(helper.take_change_notice());
  EXPECT_FALSE(helper.take_change_notice());
  EXPECT_EQ(calls, 1);
}

TEST(HelperState, FetchesRestoresAndARestartBringsTheLastStateBack) {
  Helper helper = started("echo");
  const auto initial = helper.state();
  ASSERT_TRUE(initial.has_value());
  EXPECT_EQ(*initial, State::of(std::vector<std::uint8_t>{'s', 'i'}, std::vector<std::uint8_t>{'c'}));

  const State wanted = State::of(std::vector<std::uint8_t>{1, 2, 3}, std::vector<std::uint8_t>{9});
  ASSERT_TRUE(helper.set_state(wanted).has_value());
  Samples crash(16, standin::CRASH);
  ASSERT_FALSE(process(helper, crash).has_value());

  ASSERT_TRUE(helper.restart().has_value());
  EXPECT_TRUE(helper.running());
  const auto restored = helper.state();
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(*restored, wanted);
}

TEST(HelperState, AStateItRefusesOrThatIsTooLargeLeavesItServing) {
  Helper helper = started("echo");
  const auto refused = helper.set_state(State(std::vector<std::uint8_t>{9, 0, 0, 0}));  // claims 9 bytes, has 0
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "not a state");

  const auto too_large = helper.set_state(State(std::vector<std::uint8_t>(64 * 1024 * 1024 + 1)));
  ASSERT_FALSE(too_large.has_value());
  EXPECT_EQ(too_large.error().kind, Kind::bad_request);
  EXPECT_TRUE(helper.state().has_value());
}

TEST(HelperEditor, EditorRequestsMayTakeLongerThanABlock) {
  Options options = standin_options();
  options.block_deadline = standin::EDITOR_DELAY / 3;
  Helper helper = started("slow-editor", options);
  EXPECT_TRUE(helper.open_editor().has_value());
  EXPECT_TRUE(helper.hide_editor().has_value());

  options.editor_deadline = standin::EDITOR_DELAY / 3;
  Helper impatient = started("slow-editor", options);
  const auto result = impatient.open_editor();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, Kind::stopped_answering);
}

TEST(HelperEnd, ClosingWithManyBlocksInFlightStillEndsItByItself) {
  Options options = standin_options();
  options.max_block = 8192;
  Helper helper = started("echo", options);
  // More replies than the pipe holds are still to be written when its input is closed.
  for (int i = 0; i < 24; ++i) {
    Samples block(8192);
    ASSERT_TRUE(helper.send_block(block.left, block.right).has_value());
  }
  const auto status = helper.close();
  ASSERT_TRUE(status.has_value()) << status.error().message;
  EXPECT_EQ(*status, 0);
}

TEST(HelperEnd, CloseGivesTheExitStatusAndEveryHelperIsReaped) {
  {
    Helper helper = started("echo");
    const auto status = helper.close();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_FALSE(helper.running());
    EXPECT_TRUE(no_children());
  }
  {
    // Ended by its destructor, also while it hangs.
    Options options = standin_options();
    options.exit_deadline = 100ms;
    Helper serving = started("echo", options);
    Helper hanging = started("deaf", options);
    Helper moved_to = started("echo", options);
    moved_to = std::move(serving);
  }
  EXPECT_TRUE(no_children());
}

}  // namespace
