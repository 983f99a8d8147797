// Handler through its IComponentHandler pointer: edits reach the shared list in order and mark the
// state as changed, also when several threads report at once.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "unit/com/as_plugin.hpp"
#include "helper/com/handler.hpp"
#include "vst3/vst3.hpp"

namespace {

using namespace tidewell_vsthost::helper;
using com_test::make_as;

// `handler` is built from the two members above it, and members are initialised in the order
// declared, so it has to stay last. The test keeps its own hold on the list and the flag to see
// what the handler does to them.
struct Shared {
  std::shared_ptr<com::SharedEdits> edits = std::make_shared<com::SharedEdits>();
  std::shared_ptr<std::atomic<bool>> changed = std::make_shared<std::atomic<bool>>(false);
  vst3::Ref<vst3::IComponentHandler> handler = make_as<vst3::IComponentHandler, com::Handler>(edits, changed);
};

// beginEdit changes nothing, performEdit records an edit and sets the flag, and endEdit and
// restartComponent set the flag only.
TEST(Handler, EachMethodDoesItsOneThing) {
  struct Case {
    const char* what;
    vst3::tresult (*call)(vst3::IComponentHandler*);
    std::vector<com::Edit> edits;
    bool changed;
  };
  const Case cases[] = {
      {"beginEdit", [](vst3::IComponentHandler* h) { return h->beginEdit(5); }, {}, false},
      {"performEdit", [](vst3::IComponentHandler* h) { return h->performEdit(5, 0.25); }, {{5, 0.25}}, true},
      {"endEdit", [](vst3::IComponentHandler* h) { return h->endEdit(5); }, {}, true},
      {"restartComponent", [](vst3::IComponentHandler* h) { return h->restartComponent(0x7FFFFFFF); }, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, since the flag set by performEdit would otherwise still be set for
    // the next one.
    Shared shared;
    EXPECT_EQ(c.call(shared.handler.get()), vst3::kResultOk);
    EXPECT_EQ(shared.edits->take(), c.edits);
    EXPECT_EQ(shared.changed->load(), c.changed);
  }
}

TEST(Handler, KeepsEditsInReportOrderUntilTaken) {
  Shared shared;
  for (int i = 0; i < 1000; ++i) {
    // Edit 8 has id 1 and value 0.008. Ids are mixed on purpose: the list keeps one order across
    // all of them and doesn't group by id.
    EXPECT_EQ(shared.handler->performEdit(static_cast<vst3::ParamID>(i % 7), i / 1000.0), vst3::kResultOk);
  }
  const auto taken = shared.edits->take();
  ASSERT_EQ(taken.size(), 1000u);
  for (std::size_t i = 0; i < taken.size(); ++i) {
    EXPECT_EQ(taken[i], (com::Edit{static_cast<std::uint32_t>(i % 7), static_cast<double>(i) / 1000.0}));
  }
  // The first take emptied the list, so no edit is handed out twice.
  EXPECT_TRUE(shared.edits->take().empty());
}

TEST(Handler, EditsFromSeveralThreadsWhileTheListIsTakenAreAllKeptInOrder) {
  constexpr int THREADS = 4;
  constexpr int EDITS = 3000;
  Shared shared;
  // Counts the reporters still at work, and the taker stops when it reaches 0.
  std::atomic<int> running = THREADS;
  // Needs no lock: the taker alone adds to it until it is joined, and only then does this thread
  // touch it.
  std::vector<com::Edit> collected;

  // The serving thread's side: take the list again and again while the edits come in.
  std::thread taker([&] {
    while (running.load() > 0) {
      auto part = shared.edits->take();
      collected.insert(collected.end(), part.begin(), part.end());
    }
  });
  std::vector<std::thread> reporters;
  for (int t = 0; t < THREADS; ++t) {
    // `t` is copied because the loop changes it while the threads run; the rest is shared by
    // reference.
    reporters.emplace_back([&, t] {
      vst3::IComponentHandler* handler = shared.handler.get();
      for (int i = 0; i < EDITS; ++i) {
        EXPECT_EQ(handler->performEdit(static_cast<vst3::ParamID>(t), static_cast<double>(i)), vst3::kResultOk);
        // Mixes in calls that set the flag but add no edit, so the expected total stays 4 * 3000 =
        // 12000.
        if (i % 5 == 0) {
          EXPECT_EQ(handler->endEdit(static_cast<vst3::ParamID>(t)), vst3::kResultOk);
        }
      }
      running.fetch_sub(1);
    });
  }
  for (auto& r : reporters) r.join();
  taker.join();
  // Edits may come in between the taker's last take and the moment it sees 0, so what is left is
  // collected once both sides have ended.
  auto rest = shared.edits->take();
  collected.insert(collected.end(), rest.begin(), rest.end());

  ASSERT_EQ(collected.size(), static_cast<std::size_t>(THREADS * EDITS)) << "edits were lost or doubled";
  std::map<std::uint32_t, double> next;
  for (const auto& [id, value] : collected) {
    ASSERT_LT(id, static_cast<std::uint32_t>(THREADS));
    // A new id starts at 0.0 in the map, and each thread reports 0, 1, 2 and so on. Only the order
    // within a thread is checked; how the threads interleave is left open.
    ASSERT_EQ(value, next[id]) << "thread " << id << "'s edits out of order";
    next[id] = value + 1;
  }
  EXPECT_TRUE(shared.changed->load());
}

}  // namespace
