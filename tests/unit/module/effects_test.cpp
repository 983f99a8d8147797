// Module::effects against the factory fixture: which classes are listed, with which texts, and
// which factory calls it takes to list them.

#include <gtest/gtest.h>

#include "helper/module/module.hpp"
#include "fixtures/factory/factory_bundle.hpp"

namespace {

using tidewell_vsthost::EffectInfo;
using tidewell_vsthost::helper::module::Module;
using Lines = std::vector<std::string>;
using namespace factory_test;

// Apart from the path test, each test here goes through list(), which builds a bundle around a
// fixture library, loads it, lists it and hands back the effects with the factory calls that
// listing made. Both are compared with exact lists, so order counts as much as content. The other
// helpers build the expected side.
const std::string FIXTURE_VENDOR = "Tidewell Fixtures";
// Four runs of 16 digits fill the 64 characters of a VST3 class name field, which leaves no room
// for a closing zero.
const std::string SIXTY_FOUR = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";

// All five arguments are strings, so a swapped pair would still compile; the order is path, cid,
// name, vendor, kinds.
EffectInfo found(const std::string& path, const std::string& cid, const std::string& name, const std::string& vendor,
            const std::string& kinds) {
  return EffectInfo{.path = path, .cid = cid, .name = name, .vendor = vendor, .kinds = kinds};
}

// Loads a bundle of the given fixture, lists it with `path_suffix` added to its path, and returns
// the list and the calls that listing made.
struct Listing {
  // The path with its suffix, as passed to load() and effects(). The folder behind it is gone once
  // list() returns, so it serves for comparison only.
  std::string path;
  std::vector<EffectInfo> effects;
  Lines calls;
};

// Locals go in reverse order: the module is torn down first, while the log and the folder still
// exist.
Listing list(const std::string& variant, const std::string& path_suffix = "") {
  TempDir dir;
  const CallLog log;
  Listing out;
  out.path = make_bundle(dir, "Fixture.vst3", variant) + path_suffix;
  auto loaded = Module::load(out.path);
  if (!loaded) {
    // ASSERT_* needs a void function, so the failure is recorded by hand and the caller gets a
    // Listing with empty effects and calls.
    ADD_FAILURE() << loaded.error();
    return out;
  }
  // Drops what loading logged, so that `calls` starts with the first call effects() makes.
  log.clear();
  out.effects = loaded->effects(out.path);
  // Copied while the module is still loaded; its teardown would add lines of its own.
  out.calls = log.lines();
  return out;
}

// class_calls("getClassInfo", 2) gives "getClassInfo 0" and "getClassInfo 1": one line per class
// index, in order.
Lines class_calls(const std::string& method, int count) {
  Lines calls;
  for (int i = 0; i < count; ++i) calls.push_back(method + " " + std::to_string(i));
  return calls;
}

Lines concat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Seven of the 13 classes are listed. "Fx|Instruments" and "Fx| Instrument" stay, so a kind counts
// as an instrument only when a whole part between bars matches, in either case and without
// trimming. The queried interface holds a second reference until the last class is read, hence
// "addRef 2" first and "release 1" last.
TEST(ModuleEffects, ListsAudioEffectClassesInFactoryOrder) {
  const Listing listing = list("full", "/");
  const std::string& p = listing.path;
  EXPECT_EQ(listing.effects,
            (std::vector<EffectInfo>{
                found(p, "000102030405060708090A0B0C0D0E0F", "Plain Delay", "Tidewell Tests", "Fx|Delay"),
                found(p, "F1C5DE01112233445566778899AABBCC", "No Vendor", FIXTURE_VENDOR, "Fx|EQ"),
                found(p, "F1C5DE05112233445566778899AABBCC", "Instruments Fx", "Tidewell Tests", "Fx|Instruments"),
                found(p, "F1C5DE06112233445566778899AABBCC", "Spaced", "Tidewell Tests", "Fx| Instrument"),
                found(p, "F1C5DE09112233445566778899AABBCC", "Say \"Hi\" \\ Tab\tOne\x01 Caf\xC3\xA9", "Tab\tVendor\x01",
                      "Fx|Delay"),
                found(p, "F1C5DE0A112233445566778899AABBCC", SIXTY_FOUR, "Tidewell Tests", "Fx"),
                found(p, "F1C5DE0C112233445566778899AABBCC", "Bad\xEF\xBF\xBD" "Byte", "Tidewell Tests", "Fx|Distortion"),
            }));
  // Left out: Instrument|Synth, Fx|INSTRUMENT, Fx|Instrument, a controller, "audio module class", and the
  // class whose getClassInfo2 fails (getClassInfo is not tried for it).
  EXPECT_EQ(listing.calls, concat(concat({"getFactoryInfo", "queryInterface IPluginFactory2", "addRef 2", "countClasses"},
                                         class_calls("getClassInfo2", 13)),
                                  {"release 1"}));
}

TEST(ModuleEffects, WithoutFactory2ListsEveryAudioModuleClassWithoutKindsAndWithTheFactoryVendor) {
  const Listing listing = list("plain");
  std::vector<std::pair<std::string, std::string>> expected{
      {"000102030405060708090A0B0C0D0E0F", "Plain Delay"},
      {"F1C5DE01112233445566778899AABBCC", "No Vendor"},
      {"F1C5DE02112233445566778899AABBCC", "Synth"},  // nothing tells it is an instrument
      {"F1C5DE03112233445566778899AABBCC", "Loud Synth"},
      {"F1C5DE04112233445566778899AABBCC", "Fx Synth"},
      {"F1C5DE05112233445566778899AABBCC", "Instruments Fx"},
      {"F1C5DE06112233445566778899AABBCC", "Spaced"},
      {"F1C5DE09112233445566778899AABBCC", "Say \"Hi\" \\ Tab\tOne\x01 Caf\xC3\xA9"},
      {"F1C5DE0A112233445566778899AABBCC", SIXTY_FOUR},
      {"F1C5DE0B112233445566778899AABBCC", "No Info2"},
      {"F1C5DE0C112233445566778899AABBCC", "Bad\xEF\xBF\xBD" "Byte"},
  };
  std::vector<EffectInfo> expected_found;
  for (const auto& [cid, name] : expected) expected_found.push_back(found(listing.path, cid, name, FIXTURE_VENDOR, ""));
  EXPECT_EQ(listing.effects, expected_found);
  // The refused query handed out no reference, so there is no addRef and no release to pair with
  // it.
  EXPECT_EQ(listing.calls, concat({"getFactoryInfo", "queryInterface IPluginFactory2", "countClasses"},
                                  class_calls("getClassInfo", 13)));
}

TEST(ModuleEffects, AFailedFactoryInfoLeavesTheFallbackVendorEmpty) {
  const Listing listing = list("failing_info");
  // Stops the test before the indexing below could run past the end.
  ASSERT_GE(listing.effects.size(), 2u);
  // A class that names its own vendor doesn't need the factory's, so the failure doesn't touch it.
  EXPECT_EQ(listing.effects[0].vendor, "Tidewell Tests");
  EXPECT_EQ(listing.effects[1].name, "No Vendor");
  EXPECT_EQ(listing.effects[1].vendor, "");  // not what the factory wrote before saying it failed
}

TEST(ModuleEffects, ANonPositiveCountListsNothingAndAsksForNoClass) {
  for (const std::string variant : {"no_classes", "negative_count"}) {
    SCOPED_TRACE(variant);
    const Listing listing = list(variant);
    // The release in the calls below shows that the early end still gives back the queried
    // reference.
    EXPECT_EQ(listing.effects, std::vector<EffectInfo>{});
    EXPECT_EQ(listing.calls,
              (Lines{"getFactoryInfo", "queryInterface IPluginFactory2", "addRef 2", "countClasses", "release 1"}));
  }
}

TEST(ModuleEffects, PathIsKeptAsGiven) {
  TempDir dir;
  const std::string bundle = make_bundle(dir, "Fixture.vst3", "noisy");
  auto loaded = Module::load(bundle);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  // One loaded module is listed three times, under spellings that differ from the path it was
  // loaded with; each must come back unnormalised.
  for (const std::string& path : {std::string("relative/../Fixture.vst3"), bundle + "/./", std::string("")}) {
    const auto effects = loaded->effects(path);
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0].path, path);
    EXPECT_EQ(effects[1].path, path);
  }
}

}  // namespace
