// The example bundle's classes as its factory describes them: a processor and a controller for the
// stereo effect and for the mono one, in that order, and what the helper lists from them.

#include <cstring>
#include <string>

#include "example_fixture.hpp"

namespace example_test {
namespace {

using tidewell_vsthost::EffectInfo;
using tidewell_vsthost::proto::cid_text;

// Holds the bundle's factory to fixed expectations from three sides: the class records it returns
// by index, the effects the helper derives from them, and the controller id each processor gives.
// Ids arrive as raw bytes and pass through cid_text, so they compare as text with the fixture's
// constants. Described gathers one class record, which lets a single comparison cover the whole
// list.
struct Described {
  std::string cid;
  std::string category;
  std::string name;
  std::string sub_categories;
  friend bool operator==(const Described&, const Described&) = default;
};

class ExampleFactory : public ExampleTest {};

TEST_F(ExampleFactory, OffersStereoAndMonoEachAsProcessorAndController) {
  ASSERT_EQ(factory().countClasses(), 4);
  // The second factory interface is needed because the sub-categories are not in the basic class
  // record. ASSERT_TRUE stops the test before a null reference could be used.
  auto factory2 = vst3::Ref<vst3::IPluginFactory>::retain(&factory()).query<vst3::IPluginFactory2>();
  ASSERT_TRUE(factory2);
  std::vector<Described> classes;
  for (vst3::int32 i = 0; i < 4; ++i) {
    vst3::PClassInfo2 info{};
    ASSERT_EQ(factory2->getClassInfo2(i, &info), vst3::kResultOk) << i;
    classes.push_back({cid_text(vst3::Uid::from(info.cid)), info.category, info.name, info.subCategories});
  }
  // Vectors compare element by element, so a changed class order fails as much as a changed name.
  EXPECT_EQ(classes,
            (std::vector<Described>{
                {kStereoCid, "Audio Module Class", "Tidewell Gain", "Fx|Tools"},
                {kStereoControllerCid, "Component Controller Class", "Tidewell Gain Controller", ""},
                {kMonoCid, "Audio Module Class", "Tidewell Gain Mono", "Fx|Tools|Mono"},
                {kMonoControllerCid, "Component Controller Class", "Tidewell Gain Mono Controller", ""},
            }));
  // Index 4 is the first past the end, as valid ones run from 0 to 3.
  vst3::PClassInfo2 beyond{};
  EXPECT_EQ(factory2->getClassInfo2(4, &beyond), vst3::kInvalidArgument);
}

TEST_F(ExampleFactory, TheHelperListsBothEffects) {
  const auto path = example_bundle();
  auto loaded = Module::load(path);
  ASSERT_TRUE(loaded) << loaded.error();
  // Four classes give two entries: the controllers are left out, and each entry carries the path
  // passed in.
  EXPECT_EQ(loaded->effects(path), (std::vector<EffectInfo>{
                                       {path, kStereoCid, "Tidewell Gain", "Tidewell", "Fx|Tools"},
                                       {path, kMonoCid, "Tidewell Gain Mono", "Tidewell", "Fx|Tools|Mono"},
                                   }));
}

TEST_F(ExampleFactory, EachProcessorNamesItsOwnController) {
  const struct {
    const char* processor;
    const char* controller;
  } pairs[] = {{kStereoCid, kStereoControllerCid}, {kMonoCid, kMonoControllerCid}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair.processor);
    const auto component = create<vst3::IComponent>(pair.processor);
    ASSERT_TRUE(component);
    vst3::TUID controller{};
    ASSERT_EQ(component->getControllerClassId(controller), vst3::kResultOk);
    EXPECT_EQ(cid_text(vst3::Uid::from(controller)), pair.controller);
    // Naming an id is not enough: the factory must also make and initialise a controller from it.
    EXPECT_TRUE(create<vst3::IEditController>(pair.controller));
    component->terminate();
  }
}

}  // namespace
}  // namespace example_test
