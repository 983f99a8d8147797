// Instance creation and teardown against the fixture's call log: the order of every plug-in call,
// each failure text with its cleanup, and what the instance holds afterwards.

#include <gtest/gtest.h>

#include "instance_fixture.hpp"

namespace {

using namespace instance_test;

// The calls up to the question for a controller class. No controller is created for this class, so
// set_up_lines follows directly.
const Lines CREATE_GAIN = {"factory setHostContext host <p>", "factory createInstance Gain", "component initialize <p>",
                           "component getControllerClassId"};

TEST(InstanceCreate, PlainEffectIsSetUpInOrderAndTornDownWithTheModuleLast) {
  Fixture fixture;
  auto made = fixture.create(cid_of_class("Gain"));
  ASSERT_TRUE(made) << made.error();
  Instance& instance = **made;
  // The whole log is compared, so an extra, missing or reordered call fails the test.
  EXPECT_EQ(fixture.log(), concat({CREATE_GAIN, set_up_lines()}));
  // The host context handed to the factory is the host given to initialize.
  const Lines raw = fixture.raw_log();
  // The text after the last space is the pointer. The raw log is needed because the other one
  // writes every pointer as the same placeholder.
  EXPECT_EQ(raw[0].substr(raw[0].rfind(' ')), raw[2].substr(raw[2].rfind(' ')));
  // Latency is read once processing is on (the fixture reports 0 before).
  EXPECT_EQ(instance.latency(), fixture::effect::LATENCY);
  // The display name passed in by the fixture's create, not the class name Gain.
  EXPECT_EQ(instance.name(), "Effect");
  EXPECT_EQ(instance.max_block(), 256u);
  EXPECT_EQ(instance.controller(), nullptr);
  EXPECT_FALSE(instance.changed().load());

  fixture.clear_log();
  made->reset();
  // Set-up is undone backwards: processing off, then inactive, then terminate. The module goes
  // last because the component's code lives in it, its destructor included.
  EXPECT_EQ(fixture.log(), (Lines{"component setProcessing 0", "component setActive 0", "component terminate",
                                  "component destroyed", "module exit"}));
}

// One object plays both parts here. It isn't asked for a controller class, gets a single
// initialize and no connect call, and only the handler call is added to the plain sequence.
TEST(InstanceCreate, ComponentThatIsItsControllerIsInitializedAndTerminatedOnceAndNotConnected) {
  Fixture fixture;
  auto made = fixture.create(cid_of_class("Single"));
  ASSERT_TRUE(made) << made.error();
  EXPECT_NE((*made)->controller(), nullptr);
  EXPECT_FALSE((*made)->separate_controller());
  EXPECT_EQ(fixture.log(), concat({{"factory setHostContext host <p>", "factory createInstance Single",
                                    "component initialize <p>", "component setComponentHandler set"},
                                   set_up_lines()}));
  fixture.clear_log();
  made->reset();
  // The handler is taken away before terminate, and terminate appears once although the object is
  // also the controller.
  EXPECT_EQ(fixture.log(), (Lines{"component setProcessing 0", "component setActive 0",
                                  "component setComponentHandler null", "component terminate", "component destroyed",
                                  "module exit"}));
}

// The controller is a second object from the same factory. It is initialized after the component,
// then the two are connected in both directions, and only then does it get the handler.
TEST(InstanceCreate, SeparateControllerSharesTheHostAndIsConnectedBeforeItGetsTheHandler) {
  Fixture fixture;
  auto made = fixture.create(cid_of_class("Separate"));
  ASSERT_TRUE(made) << made.error();
  EXPECT_NE((*made)->controller(), nullptr);
  EXPECT_TRUE((*made)->separate_controller());
  EXPECT_EQ(fixture.log(),
            concat({{"factory setHostContext host <p>", "factory createInstance Separate", "component initialize <p>",
                     "component getControllerClassId", "factory createInstance controller",
                     "controller initialize <p>", "component connect set", "controller connect set",
                     "controller setComponentHandler set"},
                    set_up_lines()}));
  const Lines raw = fixture.raw_log();
  // Entry 2 is the component's initialize and entry 5 the controller's.
  EXPECT_EQ(raw[2].substr(raw[2].rfind(' ')), raw[5].substr(raw[5].rfind(' '))) << "one host for both";

  fixture.clear_log();
  made->reset();
  // The two are disconnected while both are still initialized. The controller then loses its
  // handler and is terminated before the component, and both are destroyed before the module
  // exits.
  EXPECT_EQ(fixture.log(),
            (Lines{"component setProcessing 0", "component setActive 0", "component disconnect set",
                   "controller disconnect set", "controller setComponentHandler null", "controller terminate",
                   "component terminate", "component destroyed", "controller destroyed", "module exit"}));
}

// A failed initialize is followed by release alone, with no terminate, connect or handler call.
// Set-up then goes on as for a class without a controller, and teardown has no controller lines
// either.
TEST(InstanceCreate, ControllerThatFailsToStartIsReleasedAndTheEffectRunsWithoutOne) {
  Fixture fixture;
  auto made = fixture.create(cid_of_class("Failing Controller"));
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ((*made)->controller(), nullptr);
  EXPECT_EQ(fixture.log(),
            concat({{"factory setHostContext host <p>", "factory createInstance Failing Controller",
                     "component initialize <p>", "component getControllerClassId", "factory createInstance controller",
                     "controller initialize <p>", "controller destroyed"},
                    set_up_lines()}));
  fixture.clear_log();
  made->reset();
  EXPECT_EQ(fixture.log(), (Lines{"component setProcessing 0", "component setActive 0", "component terminate",
                                  "component destroyed", "module exit"}));
}

TEST(InstanceCreate, RefusedStereoIsUsedAllTheSame) {
  Fixture fixture;
  auto made = fixture.create(cid_of_class("Refuses Stereo"));
  ASSERT_TRUE(made) << made.error();
  // It has one channel each way: it gets the mean of left and right, and its output goes to both.
  std::vector<float> left{1.0f}, right{2.0f};
  // The mean of 1 and 2 is 1.5, and the fixture doubles it to 3 for both sides.
  ASSERT_TRUE((*made)->process(left, right));
  EXPECT_EQ(left[0], 3.0f);
  EXPECT_EQ(right[0], 3.0f);
}

TEST(InstanceCreate, SetUpSeesTheMaxBlockAndTheRateAsGiven) {
  Fixture fixture;
  // Both values differ from the fixture's defaults of 44100 and 256, so a default used in their
  // place would show. For the same reason set_up_lines doesn't fit here, as it names the defaults.
  auto made = fixture.create(cid_of_class("Gain"), 192000, 8192);
  ASSERT_TRUE(made) << made.error();
  const Lines log = fixture.log();
  EXPECT_NE(std::find(log.begin(), log.end(), "component setupProcessing mode=0 size=0 max=8192 rate=192000"),
            log.end());
}

TEST(InstanceCreate, EachFailureHasItsTextAndReleasesWhatExists) {
  // One fixture serves all cases: each create loads the module anew and clears the log after
  // loading, so a case sees only its own calls.
  Fixture fixture;
  // These calls are the same however far set-up got. The Instrument case fails at the bus counts
  // and is still told to stop processing and go inactive.
  const Lines teardown = {"component setProcessing 0", "component setActive 0", "component terminate",
                          "component destroyed", "module exit"};
  const Lines bus_counts = {"component getBusCount 0 0", "component getBusCount 0 1"};
  // The calls between the bus counts and switching on. Wrong Rate fails at the last of them, so
  // its log has no setActive 1; Won't Turn On gets that call but never setProcessing 1.
  const Lines before_setup = {"component setBusArrangements 1:3 1:3", "component activateBus 0 0 0 1",
                              "component activateBus 0 1 0 1",
                              "component setupProcessing mode=0 size=0 max=256 rate=44100"};
  const auto made_and_started = [](const char* name) {
    return Lines{"factory setHostContext host <p>", std::string("factory createInstance ") + name,
                 "component initialize <p>"};
  };
  // The first id has 31 digits, the second has 32 characters with a G among them. For these and
  // the empty id the log holds only the module's exit: the module was already loaded, but the
  // factory was never called.
  const struct {
    std::string class_id;
    std::string error;
    Lines log;
  } cases[] = {
      {"7E5D1A010F1C7700AB5E00000000001", "a class id isn't 32 hex digits", {"module exit"}},
      {"7E5D1A010F1C7700AB5E0000000000G1", "a class id isn't 32 hex digits", {"module exit"}},
      {"", "a class id isn't 32 hex digits", {"module exit"}},
      {test_support::cid_text(fixture::effect::UNKNOWN_CID),
       "it wouldn't make that effect",
       {"factory setHostContext host <p>", "factory createInstance unknown", "module exit"}},
      {cid_of_class("Won't Start"),
       "it wouldn't start",
       concat({made_and_started("Won't Start"), {"component destroyed", "module exit"}})},
      {cid_of_class("No Processor"),
       "it doesn't process sound",
       concat({made_and_started("No Processor"), {"component destroyed", "module exit"}})},
      {cid_of_class("Instrument"),
       "it doesn't take sound in (an instrument?)",
       concat({made_and_started("Instrument"), {"component getControllerClassId"}, bus_counts, teardown})},
      {cid_of_class("Wrong Rate"),
       "it won't run at this rate",
       concat({made_and_started("Wrong Rate"), {"component getControllerClassId"}, bus_counts, before_setup,
               teardown})},
      {cid_of_class("Won't Turn On"),
       "it wouldn't turn on",
       concat({made_and_started("Won't Turn On"), {"component getControllerClassId"}, bus_counts, before_setup,
               {"component setActive 1"}, teardown})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.class_id);
    auto made = fixture.create(c.class_id);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), c.error);
    // The result is still alive here but holds only the error text, so the destroyed and exit
    // lines show that everything was released before create returned.
    EXPECT_EQ(fixture.log(), c.log);
  }
}

}  // namespace
