// Message through its IMessage pointer: the id it copies and the attribute list it holds.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "unit/com/as_plugin.hpp"
#include "helper/com/message.hpp"
#include "vst3/vst3.hpp"

namespace {

using namespace tidewell_vsthost::helper;
using com_test::count_of;
using com_test::make_as;

vst3::Ref<vst3::IMessage> message() { return make_as<vst3::IMessage, com::Message>(); }

TEST(Message, KeepsACopyOfItsIdUntilReplacedOrReset) {
  auto msg = message();
  EXPECT_EQ(msg->getMessageID(), nullptr);

  char text[] = "Parameters";
  msg->setMessageID(text);
  const char* stored = msg->getMessageID();
  ASSERT_NE(stored, nullptr);
  EXPECT_NE(stored, text) << "the caller's text must be copied";
  EXPECT_STREQ(stored, "Parameters");
  text[0] = 'X';
  EXPECT_STREQ(msg->getMessageID(), "Parameters") << "the caller's later changes must not show";

  // Setting the id it handed out, then a longer one, then none.
  msg->setMessageID(msg->getMessageID());
  EXPECT_STREQ(msg->getMessageID(), "Parameters");
  const std::string long_id(300, 'q');
  msg->setMessageID(long_id.c_str());
  EXPECT_EQ(std::string(msg->getMessageID()), long_id);
  msg->setMessageID(nullptr);
  EXPECT_EQ(msg->getMessageID(), nullptr);
}

TEST(Message, GetAttributesGivesOneBorrowedListEveryTime) {
  auto msg = message();
  vst3::IAttributeList* first = msg->getAttributes();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(msg->getAttributes(), first);
  EXPECT_EQ(count_of(first), 1u) << "the message holds the list's only reference; none is added for the caller";
  EXPECT_EQ(count_of(msg.get()), 1u);

  ASSERT_EQ(first->setInt("k", 7), vst3::kResultOk);
  vst3::int64 value = 0;
  ASSERT_EQ(msg->getAttributes()->getInt("k", &value), vst3::kResultOk);
  EXPECT_EQ(value, 7);
}

TEST(Message, ReleasesItsListWhenDestroyedAndAListKeptByTheCallerSurvives) {
  vst3::IMessage* msg = message().detach();
  vst3::IAttributeList* list = msg->getAttributes();
  ASSERT_EQ(list->setFloat("gain", 0.5), vst3::kResultOk);
  EXPECT_EQ(list->addRef(), 2u);
  EXPECT_EQ(msg->release(), 0u);

  // Still usable after its message is gone, and now the caller's reference is the only one.
  double gain = 0;
  EXPECT_EQ(list->getFloat("gain", &gain), vst3::kResultOk);
  EXPECT_EQ(gain, 0.5);
  EXPECT_EQ(list->release(), 0u) << "the message must have dropped its reference to the list";
}

}  // namespace
