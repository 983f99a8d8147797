// HostApp through its IHostApplication pointer: the host's name and the message objects it makes.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "unit/com/as_plugin.hpp"
#include "helper/com/host_app.hpp"
#include "platform/run_loop.hpp"
#include "vst3/vst3.hpp"

namespace {

using namespace tidewell_vsthost;
using com_test::count_of;
using com_test::make_as;
using com_test::off_by_one_byte;

// Drives a fresh HostApp through interface pointers alone, so the tests see it as a plug-in would.
// Buffers and out pointers start from a marker, which separates a place left alone from one set to
// zero or null. The two kinds of refusal differ: createInstance clears the out pointer, while
// queryInterface leaves it as it was. Objects handed out carry a reference that the test must
// release.
vst3::Ref<vst3::IHostApplication> host() { return make_as<vst3::IHostApplication, helper::com::HostApp>(); }

// The name fills units 0 to 7 and the terminator is unit 8, so units 9 to 127 must still hold the
// marker. Padding the rest with zeros would fail here.
TEST(HostApp, GetNameWritesTheNameAndOneZeroUnitOnly) {
  auto app = host();
  constexpr char16_t MARKER = 0xBEEF;
  std::array<char16_t, 128> buffer;
  buffer.fill(MARKER);
  ASSERT_EQ(app->getName(buffer.data()), vst3::kResultOk);
  EXPECT_EQ(std::u16string(buffer.data(), 8), u"Tidewell");
  EXPECT_EQ(buffer[8], 0);
  for (std::size_t i = 9; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], MARKER) << "unit " << i;
}

TEST(HostApp, GetNameRefusesANullBuffer) { EXPECT_EQ(host()->getName(nullptr), vst3::kInvalidArgument); }

// Both identifiers must name the same interface. A message asked for as FUnknown is refused,
// although a finished message answers that query. The two near-message rows change byte 15 of one
// identifier and byte 0 of the other, so a comparison of only part of the 16 bytes would show.
TEST(HostApp, CreateInstanceMakesAMessageOrAListForMatchingPairsOnly) {
  struct Pair {
    std::string what;
    vst3::Uid cid;
    vst3::Uid iid;
    vst3::tresult result;
  };
  const std::vector<Pair> pairs = {
      {"message", vst3::IMessage::iid, vst3::IMessage::iid, vst3::kResultOk},
      {"attribute list", vst3::IAttributeList::iid, vst3::IAttributeList::iid, vst3::kResultOk},
      {"message as FUnknown", vst3::IMessage::iid, vst3::FUnknown::iid, vst3::kNoInterface},
      {"message as list", vst3::IMessage::iid, vst3::IAttributeList::iid, vst3::kNoInterface},
      {"list as message", vst3::IAttributeList::iid, vst3::IMessage::iid, vst3::kNoInterface},
      {"FUnknown", vst3::FUnknown::iid, vst3::FUnknown::iid, vst3::kNoInterface},
      {"near-message class", off_by_one_byte(vst3::IMessage::iid, 15), vst3::IMessage::iid, vst3::kNoInterface},
      {"near-message interface", vst3::IMessage::iid, off_by_one_byte(vst3::IMessage::iid, 0), vst3::kNoInterface},
      {"component handler", vst3::IComponentHandler::iid, vst3::IComponentHandler::iid, vst3::kNoInterface},
      {"stream", vst3::IBStream::iid, vst3::IBStream::iid, vst3::kNoInterface},
  };
  auto app = host();
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.what);
    int marker = 0;
    // A non-null start proves that the null seen after a refusal was written by createInstance.
    void* out = &marker;
    vst3::TUID cid;
    vst3::TUID iid;
    std::memcpy(cid, pair.cid.data(), 16);
    std::memcpy(iid, pair.iid.data(), 16);
    ASSERT_EQ(app->createInstance(cid, iid, &out), pair.result);
    if (pair.result != vst3::kResultOk) {
      EXPECT_EQ(out, nullptr);
      continue;
    }
    ASSERT_NE(out, nullptr);
    // Reading the pointer as FUnknown relies on that base having the same address as the interface
    // stored in it.
    auto* made = static_cast<vst3::FUnknown*>(out);
    // The object answers the interface asked for, with itself, and the caller holds its only reference.
    void* again = nullptr;
    ASSERT_EQ(made->queryInterface(pair.iid.data(), &again), vst3::kResultOk);
    EXPECT_EQ(again, out);
    // The successful query raised the count to 2; this gives that reference back.
    EXPECT_EQ(made->release(), 1u);
    // Calling a method of the concrete interface shows which object was made: a new message has no
    // id, and a new list has no entry "a".
    if (pair.cid == vst3::IMessage::iid) {
      EXPECT_EQ(static_cast<vst3::IMessage*>(out)->getMessageID(), nullptr);
    } else {
      vst3::int64 value = 0;
      EXPECT_EQ(static_cast<vst3::IAttributeList*>(out)->getInt("a", &value), vst3::kResultFalse);
    }
    EXPECT_EQ(count_of(made), 1u);
    EXPECT_EQ(made->release(), 0u);
  }
}

TEST(HostApp, CreateInstanceRefusesNullPointers) {
  auto app = host();
  vst3::TUID message;
  std::memcpy(message, vst3::IMessage::iid.data(), 16);
  // Both identifiers are valid here, so only the null out pointer can cause this result.
  EXPECT_EQ(app->createInstance(message, message, nullptr), vst3::kInvalidArgument);
  int marker = 0;
  void* out = &marker;
  EXPECT_EQ(app->createInstance(nullptr, message, &out), vst3::kNoInterface);
  EXPECT_EQ(out, nullptr);
  // The call before left null in out, so the marker is set again to make the next null meaningful.
  out = &marker;
  EXPECT_EQ(app->createInstance(message, nullptr, &out), vst3::kNoInterface);
  EXPECT_EQ(out, nullptr);
}

TEST(HostApp, AnswersThePlatformsExtraInterfaceWithThePlatformsObject) {
  // Whatever the platform gives for the run loop, the host application gives the same.
  auto app = host();
  int marker = 0;
  void* direct = &marker;
  void* through_app = &marker;
  // The platform's own answer is the yardstick, so the test holds whether or not a run loop is
  // offered.
  const vst3::tresult expected =
      tidewell_vsthost::platform::query_platform_interface(vst3::Linux::IRunLoop::iid.data(), &direct);
  EXPECT_EQ(app->queryInterface(vst3::Linux::IRunLoop::iid.data(), &through_app), expected);
  if (expected == vst3::kResultOk) {
    EXPECT_EQ(through_app, direct);
    // Each successful query gave a reference of its own, so the same object is released twice.
    static_cast<vst3::FUnknown*>(direct)->release();
    static_cast<vst3::FUnknown*>(through_app)->release();
  } else {
    EXPECT_EQ(through_app, static_cast<void*>(&marker)) << "a refused query must leave the out pointer alone";
  }
  // The reference went to the platform's object, so the count of the HostApp must not have moved.
  EXPECT_EQ(count_of(app.get()), 1u);
}

}  // namespace
