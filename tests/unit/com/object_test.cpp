// The object model shared by every host-side object: queryInterface, addRef and release, driven
// through FUnknown pointers only.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "unit/com/as_plugin.hpp"
#include "helper/com/attributes.hpp"
#include "helper/com/changes.hpp"
#include "helper/com/handler.hpp"
#include "helper/com/host_app.hpp"
#include "helper/com/message.hpp"
#include "helper/com/queue.hpp"
#include "helper/com/stream.hpp"
#include "vst3/vst3.hpp"

namespace {

using namespace tidewell_vsthost::helper;
using com_test::count_of;
using com_test::make_as;
using com_test::off_by_one_byte;

// Puts seven host-side object types through the same identity and lifetime checks, using a table
// of these rows. A row holds a factory instead of an object, so each test makes its own instance,
// works on it as a bare FUnknown pointer and must release it down to zero. The tests follow the
// count after each query, because a reference too many leaks the object and one too few destroys
// it early. The last test looks at destruction itself, through shared pointers that a Handler
// holds.
struct Kind {
  std::string name;
  std::function<vst3::FUnknown*()> make;  // a new object with its one reference, seen as FUnknown
  vst3::Uid own;                          // the interface it answers besides FUnknown
  vst3::Uid other;                        // a host interface it must not answer
};

// Builds a factory for class T seen through interface I. The arguments are captured by value, so
// the factory can be called after the caller's variables are gone, and more than once. detach
// gives up the smart pointer's ownership, which leaves the caller with one reference to release.
template <class I, class T, class... Args>
std::function<vst3::FUnknown*()> maker(Args... args) {
  return [=] { return static_cast<vst3::FUnknown*>(make_as<I, T>(args...).detach()); };
}

std::vector<Kind> kinds() {
  // The Handler's factory keeps its own copies of these two pointers, so they outlive this
  // function.
  auto edits = std::make_shared<com::SharedEdits>();
  auto changed = std::make_shared<std::atomic<bool>>(false);
  return {
      {"HostApp", maker<vst3::IHostApplication, com::HostApp>(), vst3::IHostApplication::iid,
       vst3::IComponentHandler::iid},
      {"Handler", maker<vst3::IComponentHandler, com::Handler>(edits, changed), vst3::IComponentHandler::iid,
       vst3::IHostApplication::iid},
      {"Message", maker<vst3::IMessage, com::Message>(), vst3::IMessage::iid, vst3::IAttributeList::iid},
      {"Attributes", maker<vst3::IAttributeList, com::Attributes>(), vst3::IAttributeList::iid, vst3::IMessage::iid},
      {"Stream", maker<vst3::IBStream, com::Stream>(), vst3::IBStream::iid, vst3::IParameterChanges::iid},
      {"Changes", maker<vst3::IParameterChanges, com::Changes>(), vst3::IParameterChanges::iid,
       vst3::IParamValueQueue::iid},
      {"Queue", maker<vst3::IParamValueQueue, com::Queue>(vst3::ParamID{5}), vst3::IParamValueQueue::iid,
       vst3::IParameterChanges::iid},
  };
}

// The count goes from 1 to 3 over the first two asks, stays at 3 through the six refusals, and the
// closing releases then return 2, 1 and 0.
TEST(Object, AnswersFUnknownAndItsOwnInterfaceOnlyWithItself) {
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    vst3::FUnknown* object = kind.make();
    int marker = 0;

    struct Ask {
      std::string what;
      vst3::Uid iid;
      vst3::tresult result;
    };
    // Changing the first, a middle and the last byte in turn catches an identifier comparison that
    // stops early or skips a part.
    const std::vector<Ask> asks = {
        {"FUnknown", vst3::FUnknown::iid, vst3::kResultOk},
        {"own", kind.own, vst3::kResultOk},
        {"own, first byte changed", off_by_one_byte(kind.own, 0), vst3::kNoInterface},
        {"own, byte 7 changed", off_by_one_byte(kind.own, 7), vst3::kNoInterface},
        {"own, last byte changed", off_by_one_byte(kind.own, 15), vst3::kNoInterface},
        {"another host object's", kind.other, vst3::kNoInterface},
        {"IPlugFrame", vst3::IPlugFrame::iid, vst3::kNoInterface},
        {"IComponent", vst3::IComponent::iid, vst3::kNoInterface},
    };
    vst3::uint32 expected_count = 1;
    for (const Ask& ask : asks) {
      SCOPED_TRACE(ask.what);
      // Set again for each ask, since an earlier success would otherwise leave the object's
      // address here and hide a missing write.
      void* out = &marker;
      EXPECT_EQ(object->queryInterface(ask.iid.data(), &out), ask.result);
      if (ask.result == vst3::kResultOk) {
        // The same address must come back for FUnknown and for the object's own interface, so
        // pointers can be compared to tell objects apart.
        EXPECT_EQ(out, static_cast<void*>(object));
        ++expected_count;
      } else {
        EXPECT_EQ(out, static_cast<void*>(&marker)) << "a refused query must leave the out pointer alone";
      }
      // Checked after refusals too: a refused query must not add a reference.
      EXPECT_EQ(count_of(object), expected_count);
    }
    // Every reference handed out is a real one: the object goes only with the last release.
    for (vst3::uint32 left = expected_count; left > 0; --left) EXPECT_EQ(object->release(), left - 1);
  }
}

// A null identifier gives kInvalidArgument here, unlike an unknown one, which gives kNoInterface.
// Neither null case may change the count, so a single release still destroys the object.
TEST(Object, RefusesNullOutPointerAndNullIdentifier) {
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    vst3::FUnknown* object = kind.make();
    EXPECT_EQ(object->queryInterface(vst3::FUnknown::iid.data(), nullptr), vst3::kInvalidArgument);
    int marker = 0;
    void* out = &marker;
    EXPECT_EQ(object->queryInterface(nullptr, &out), vst3::kInvalidArgument);
    EXPECT_EQ(out, static_cast<void*>(&marker));
    EXPECT_EQ(count_of(object), 1u);
    EXPECT_EQ(object->release(), 0u);
  }
}

TEST(Object, CountsFromOneAndIsDestroyedByTheLastRelease) {
  // The Handler's shares of the edit list show when its payload is dropped.
  auto edits = std::make_shared<com::SharedEdits>();
  auto changed = std::make_shared<std::atomic<bool>>(false);
  vst3::FUnknown* object = make_as<vst3::IComponentHandler, com::Handler>(edits, changed).detach();
  // One share is the test's and one the Handler's. Any further copy would spoil the later checks,
  // so the test stops here if the number differs.
  ASSERT_EQ(edits.use_count(), 2);

  EXPECT_EQ(object->addRef(), 2u);
  EXPECT_EQ(object->release(), 1u);
  EXPECT_EQ(edits.use_count(), 2) << "destroyed while a reference was left";
  EXPECT_EQ(changed.use_count(), 2);
  // The object is gone after this call, so what follows looks only at the shared pointers.
  EXPECT_EQ(object->release(), 0u);
  EXPECT_EQ(edits.use_count(), 1) << "the last release must destroy the object";
  EXPECT_EQ(changed.use_count(), 1);
}

}  // namespace
