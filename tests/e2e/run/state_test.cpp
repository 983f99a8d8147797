// State requests end to end: round trips, which parts a plug-in keeps, refusals, payloads that are
// not states, and captures that rewrite their stream.

#include "run_fixture.hpp"

namespace {

using namespace run_test;
using Parts = std::pair<std::string, std::string>;

Parts fetch(HelperClient& client, std::string_view payload = {}) {
  auto frame = client.request(tag::STATE, payload);
  EXPECT_TRUE(frame && frame->tag == tag::STATE);
  auto parts = decode_state(frame ? frame->payload : "");
  EXPECT_TRUE(parts);
  return parts.value_or(Parts{});
}

TEST(RunState, RoundTripsAndWhatEachKindOfPlugInKeeps) {
  const struct {
    std::string class_name;
    Parts fresh;
    Parts restored;  // after set_state("saved component", "saved controller")
  } cases[] = {
      {"Separate", {"component-state", "controller-state"}, {"saved component", "saved controller"}},
      {"Single", {"component-state", ""}, {"saved component", ""}},
      {"Gain", {"component-state", ""}, {"saved component", ""}},
      {"Rewinds State", {"15: component-state", ""}, {"15: saved component", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.class_name);
    Hosted hosted(c.class_name);
    hosted.ready();
    EXPECT_EQ(fetch(hosted.client()), c.fresh);
    EXPECT_EQ(hosted.client().request(tag::SET_STATE, state_payload("saved component", "saved controller")),
              done_frame());
    EXPECT_EQ(fetch(hosted.client(), "payload is ignored"), c.restored);
    hosted.expect_clean_end();
  }
}

TEST(RunState, RefusedStateIsAnErrorAndServingGoesOn) {
  Hosted hosted("Refuses State");
  hosted.ready();
  hosted.log().clear();
  EXPECT_EQ(hosted.client().request(tag::SET_STATE, state_payload("abc", "xyz")),
            error_frame("it didn't take its saved settings"));
  // Neither setComponentState nor the controller's setState follows the refusal.
  EXPECT_EQ(hosted.log().lines(), (std::vector<std::string>{"component setState abc"}));
  EXPECT_EQ(fetch(hosted.client()), (Parts{"component-state", "controller-state"}));
  hosted.expect_clean_end();
}

TEST(RunState, PayloadsThatAreNotStatesAreRefusedBeforeThePlugInSeesThem) {
  Hosted hosted("Separate");
  hosted.ready();
  hosted.log().clear();
  for (const std::string& payload : {std::string("abc"), le32(10) + "12345678", le32(0xFFFFFFFF)}) {
    EXPECT_EQ(hosted.client().request(tag::SET_STATE, payload), error_frame("not a state"));
  }
  EXPECT_EQ(hosted.log().lines(), std::vector<std::string>{});
  // The next request is read where it starts; an empty state restores nothing.
  EXPECT_EQ(hosted.client().request(tag::SET_STATE, le32(0)), done_frame());
  EXPECT_EQ(hosted.client().request(tag::SET_STATE, le32(8) + "12345678"), done_frame());
  EXPECT_EQ(hosted.client().request(tag::SET_STATE, le32(0) + "87654321"), done_frame());
  EXPECT_EQ(fetch(hosted.client()), (Parts{"12345678", "87654321"}));
  hosted.expect_clean_end();
}

}  // namespace
