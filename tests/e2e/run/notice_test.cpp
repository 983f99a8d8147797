// Change notices: exactly one after the first block that follows a reported change, none until the
// state is fetched, and never after replies other than a decoded block's.

#include "run_fixture.hpp"

namespace {

using namespace run_test;
namespace command = fixture::effect::command;

TEST(RunNotices, OneNoticePerFetchedState) {
  Hosted hosted("Single");
  hosted.ready();
  HelperClient& client = hosted.client();
  hosted.block({0.0f}, {command::EDIT});
  EXPECT_EQ(client.read_frame(), notice_frame());
  // Another edit: its value reaches the processor, but no second notice. The unknown request's reply
  // comes next, so no notice was written in between.
  hosted.block({0.0f}, {command::EDIT});
  hosted.block({0.0f}, {0.0f});
  EXPECT_EQ(client.request(0), error_frame("an unknown request"));

  // The state is fetched: nothing is pending, so the next block brings no notice.
  auto state = client.request(tag::STATE);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->tag, tag::STATE);
  hosted.block({0.0f}, {0.0f});
  EXPECT_EQ(client.request(0), error_frame("an unknown request"));

  // endEdit alone, then restartComponent alone, each after a fetched state: one notice each.
  for (float change : {command::END_EDIT, command::RESTART}) {
    hosted.block({0.0f}, {change});
    EXPECT_EQ(client.read_frame(), notice_frame());
    hosted.block({0.0f}, {0.0f});
    EXPECT_EQ(client.request(tag::STATE)->tag, tag::STATE);
  }
  // beginEdit changes nothing.
  hosted.block({0.0f}, {command::BEGIN_EDIT});
  hosted.block({0.0f}, {0.0f});
  EXPECT_EQ(client.request(0), error_frame("an unknown request"));
  hosted.expect_clean_end();
}

TEST(RunNotices, NoticeFollowsAFailedBlockToo) {
  Hosted hosted("Single");
  hosted.ready();
  EXPECT_EQ(hosted.client().request(tag::BLOCK, block_payload(3, {0.0f}, {command::EDIT_AND_FAIL})),
            error_frame("it said 1 to a block"));
  EXPECT_EQ(hosted.client().read_frame(), notice_frame());
  hosted.expect_clean_end();
}

TEST(RunNotices, NoNoticeAfterRepliesToAnythingButADecodedBlock) {
  // The fixture reports an edit while its state is fetched or set: the change stays pending through
  // every other kind of request, and only the next decoded block brings the notice.
  Hosted hosted("Edits On Save");
  hosted.ready();
  HelperClient& client = hosted.client();
  ASSERT_EQ(client.request(tag::STATE)->tag, tag::STATE);
  EXPECT_EQ(client.request(tag::BLOCK, "bad"), error_frame("not a block"));
  EXPECT_EQ(client.request(tag::SET_STATE, state_payload("x", "")), done_frame());
  EXPECT_EQ(client.request(tag::SET_STATE, "no"), error_frame("not a state"));
  EXPECT_EQ(client.request(tag::STATE)->tag, tag::STATE);
  EXPECT_EQ(client.request(200, "abc"), error_frame("an unknown request"));
  hosted.block({0.0f}, {0.0f});
  EXPECT_EQ(client.read_frame(), notice_frame());
  hosted.expect_clean_end();
}

}  // namespace
