// State capture and restore through memory streams: which side is asked or told, what a refusal
// stops, and captures that rewrite their stream.

#include <gtest/gtest.h>

#include "instance_fixture.hpp"

namespace {

using namespace instance_test;

// Copies the characters one for one with no terminator, so an empty text gives an empty part.
std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }
std::string text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

TEST(InstanceState, SeparateControllerRoundTripsBothParts) {
  Fixture fixture;
  auto instance = fixture.created("Separate");
  auto [component, controller] = instance->get_state();
  EXPECT_EQ(text(component), fixture::effect::COMPONENT_STATE);
  EXPECT_EQ(text(controller), fixture::effect::CONTROLLER_STATE);
  EXPECT_EQ(fixture.log(), (Lines{"component getState", "controller getState"}));

  // Drops the getState lines, so the next comparison sees only what set_state calls.
  fixture.clear_log();
  ASSERT_TRUE(instance->set_state(bytes("saved component"), bytes("saved controller")));
  // The component's bytes go out twice, to the component and then to the controller as
  // setComponentState; the controller's own part comes last.
  EXPECT_EQ(fixture.log(), (Lines{"component setState saved component", "controller setComponentState saved component",
                                  "controller setState saved controller"}));
  // A second capture shows that both sides kept the restored bytes, not just that they were
  // called.
  auto [component2, controller2] = instance->get_state();
  EXPECT_EQ(text(component2), "saved component");
  EXPECT_EQ(text(controller2), "saved controller");
}

TEST(InstanceState, ComponentThatIsItsControllerHasNoControllerPartAndIgnoresOne) {
  Fixture fixture;
  auto instance = fixture.created("Single");
  auto [component, controller] = instance->get_state();
  EXPECT_EQ(text(component), fixture::effect::COMPONENT_STATE);
  EXPECT_TRUE(controller.empty());

  fixture.clear_log();
  ASSERT_TRUE(instance->set_state(bytes("abc"), bytes("ignored")));
  // The one object still gets both component calls, but no setState for the second part.
  EXPECT_EQ(fixture.log(), (Lines{"component setState abc", "component setComponentState abc"}));
}

TEST(InstanceState, EmptyPartsAreNotHandedOver) {
  Fixture fixture;
  auto instance = fixture.created("Separate");
  ASSERT_TRUE(instance->set_state({}, {}));
  // The log was not cleared after created(), so this also needs creation to log nothing.
  EXPECT_TRUE(fixture.log().empty());
  ASSERT_TRUE(instance->set_state({}, bytes("xyz")));
  // Without component bytes, setComponentState is skipped as well.
  EXPECT_EQ(fixture.log(), (Lines{"controller setState xyz"}));
}

TEST(InstanceState, RefusedStateStopsBeforeTheControllerHearsOfIt) {
  Fixture fixture;
  auto instance = fixture.created("Refuses State");
  const auto result = instance->set_state(bytes("abc"), bytes("xyz"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "it didn't take its saved settings");
  // Neither setComponentState nor the controller's "xyz" follows the refusal.
  EXPECT_EQ(fixture.log(), (Lines{"component setState abc"}));
}

TEST(InstanceState, CaptureIsTheWholeStreamWhereverTheCursorWasLeft) {
  Fixture fixture;
  auto instance = fixture.created("Rewinds State");
  auto [component, controller] = instance->get_state();
  // "component-state" has 15 characters, the number in front; a capture cut at a cursor inside the
  // stream would lose part of this text.
  EXPECT_EQ(text(component), "15: component-state");
  EXPECT_TRUE(controller.empty());
}

TEST(InstanceState, CaptureClearsTheChangedFlag) {
  Fixture fixture;
  auto instance = fixture.created("Single");
  // Raised by hand, so the final check can't pass merely because the flag was never set.
  instance->changed().store(true);
  (void)instance->get_state();
  EXPECT_FALSE(instance->changed().load());
}

}  // namespace
