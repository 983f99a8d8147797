// Task, the seam's move-only callable: it holds callables that cannot be copied, runs them as often as
// it is called, ends what they captured exactly once whether or not they ran, leaves nothing behind
// when moved from, and refuses loudly to call nothing. Thread bodies are Tasks too.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <utility>

#include "platform/task.hpp"
#include "platform/threads.hpp"

namespace platform_test {
namespace {

using tidewell_vsthost::platform::Task;
using tidewell_vsthost::platform::Thread;

// Probe: a move-only value that counts its own end into the test's counter; a moved-from probe
// counts nothing. Owned by the callable that captured it.
class Probe {
 public:
  explicit Probe(int& ends) : ends_(&ends) {}
  Probe(Probe&& other) noexcept : ends_(std::exchange(other.ends_, nullptr)) {}
  Probe& operator=(Probe&&) = delete;
  ~Probe() {
    if (ends_ != nullptr) ++*ends_;
  }

 private:
  int* ends_;
};

// The captures of the callables under test: a few words (held in place, as a lambda with a couple of
// captures is), a large one (held on the heap), and one whose move may throw (on the heap too, so that
// moving a Task never throws).
struct Small {
  static Task make(int& ends, int& runs) {
    return [probe = Probe(ends), count = std::make_unique<int>(0), &runs]() mutable { runs = ++*count; };
  }
};
struct Large {
  static Task make(int& ends, int& runs) {
    std::array<int, 64> filler{};
    filler[63] = 1;
    return [probe = Probe(ends), count = std::make_unique<int>(0), filler, &runs]() mutable {
      runs = (*count += filler[63]);
    };
  }
};
struct ThrowingMove {
  // Callable: a hand-written callable whose move constructor is not noexcept. Owns its probe and
  // count; the Task under test owns it.
  struct Callable {
    Probe probe;
    std::unique_ptr<int> count;
    int* runs;
    Callable(Probe p, std::unique_ptr<int> c, int* r) : probe(std::move(p)), count(std::move(c)), runs(r) {}
    Callable(Callable&& other) noexcept(false) = default;
    void operator()() { *runs = ++*count; }
  };
  static Task make(int& ends, int& runs) { return Callable(Probe(ends), std::make_unique<int>(0), &runs); }
};

template <class Capture>
class TaskHolding : public ::testing::Test {};
using Captures = ::testing::Types<Small, Large, ThrowingMove>;
TYPED_TEST_SUITE(TaskHolding, Captures);

TYPED_TEST(TaskHolding, RunsItsCallableAsOftenAsCalledAndEndsTheCaptureOnce) {
  int ends = 0;
  int runs = 0;
  {
    Task task = TypeParam::make(ends, runs);
    ASSERT_TRUE(task);
    EXPECT_EQ(ends, 0);  // making it moved the capture in without ending it
    task();
    task();
    task();
    EXPECT_EQ(runs, 3);  // the callable kept its own state between calls
    EXPECT_EQ(ends, 0);
  }
  EXPECT_EQ(ends, 1);
}

TYPED_TEST(TaskHolding, EndsTheCaptureOnceWhenNeverCalled) {
  int ends = 0;
  int runs = 0;
  { const Task task = TypeParam::make(ends, runs); }
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(ends, 1);
}

TYPED_TEST(TaskHolding, MovingHandsTheCallableOnAndLeavesTheSourceEmpty) {
  int ends = 0;
  int runs = 0;
  int other_ends = 0;
  int other_runs = 0;
  {
    Task first = TypeParam::make(ends, runs);
    Task second(std::move(first));
    EXPECT_FALSE(first);  // a moved-from task is empty, not merely valid
    ASSERT_TRUE(second);

    Task third = TypeParam::make(other_ends, other_runs);
    third = std::move(second);  // what `third` held ends now, once; what it takes stays
    EXPECT_FALSE(second);
    EXPECT_EQ(other_ends, 1);
    EXPECT_EQ(other_runs, 0);
    EXPECT_EQ(ends, 0);

    Task& same = third;
    third = std::move(same);  // a move onto itself keeps the callable
    ASSERT_TRUE(third);
    third();
    EXPECT_EQ(runs, 1);

    first = std::move(third);  // a moved-from task takes a callable again
    first();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(ends, 0);
  }
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(other_ends, 1);
}

TEST(Task, DropsWhatItsCallableReturns) {
  int calls = 0;
  Task task = [&calls] { return ++calls; };
  task();
  EXPECT_EQ(calls, 1);
}

int bumped = 0;
void bump() { ++bumped; }

TEST(Task, HoldsAPlainFunctionAndTakesANullOneAsEmpty) {
  bumped = 0;
  Task by_pointer = &bump;
  Task by_name = bump;
  ASSERT_TRUE(by_pointer);
  ASSERT_TRUE(by_name);
  by_pointer();
  by_name();
  EXPECT_EQ(bumped, 2);
  void (*none)() = nullptr;
  EXPECT_FALSE(Task(none));
  EXPECT_FALSE(Task());
}

TEST(TaskDeathTest, CallingAnEmptyTaskEndsTheProcessSayingSo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Task task = [] {};
  Task taken = std::move(task);
  EXPECT_DEATH(task(), "an empty task was called");
  EXPECT_DEATH(Task()(), "an empty task was called");
  taken();  // the callable went with the move
}

// Thread bodies: the new thread runs the body and then owns what it captured, which ends there, once.
TEST(Task, AThreadsBodyAndItsCaptureEndOnTheNewThread) {
  // Ended: sets the promise with the thread it ends on (a second end would throw and fail the test).
  // Shares the promise with the test, so that neither side outlives it.
  struct Ended {
    explicit Ended(std::shared_ptr<std::promise<std::thread::id>> w) : where(std::move(w)) {}
    Ended(const Ended&) = delete;
    Ended& operator=(const Ended&) = delete;
    ~Ended() { where->set_value(std::this_thread::get_id()); }
    std::shared_ptr<std::promise<std::thread::id>> where;
  };
  std::promise<std::thread::id> ran;
  auto ended = std::make_shared<std::promise<std::thread::id>>();
  auto ended_on = ended->get_future();
  auto thread = Thread::start("task-test", 2 * 1024 * 1024, [&ran, capture = std::make_unique<Ended>(ended)] {
    ran.set_value(std::this_thread::get_id());
  });
  ASSERT_TRUE(thread.has_value());
  const std::thread::id body_thread = ran.get_future().get();
  EXPECT_NE(body_thread, std::this_thread::get_id());
  EXPECT_EQ(ended_on.get(), body_thread);
}

}  // namespace
}  // namespace platform_test
