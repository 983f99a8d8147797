// Choosing the effect of a bundle: a class id is taken as it is (upper case, no scan), a name is
// matched exactly before it is matched in any letter case, and a name that fits none or several, an
// empty choice among several, an empty bundle and a failed scan each say why, listing the effects.
// The helper is a stand-in script that answers `scan <bundle>` with the lines of the file <bundle>.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/bundle.hpp"
#include "tools/common/effect_choice.hpp"
#include "unit/tools/files.hpp"

namespace {

using namespace tidewell_vsthost;
using test_support::TempDir;
using tools_test::write_file;
namespace fs = std::filesystem;

// The helper's scan: the bundle's lines as its report, or a refusal on standard error.
constexpr const char* STANDIN = R"(#!/bin/sh
[ "$1" = scan ] || exit 3
[ -f "$2" ] || { echo "couldn't load it: no such bundle" >&2; exit 1; }
exec cat "$2"
)";

std::string cid(int n) {
  std::string text = std::to_string(n);
  return std::string(32 - text.size(), '0') + text;
}

std::string report_line(const std::string& bundle, int n, const std::string& name) {
  return R"({"path":")" + bundle + R"(","cid":")" + cid(n) + R"(","name":")" + name + R"(","vendor":"V","kinds":"Fx"})" + "\n";
}

// ChoiceTest: a folder holding the stand-in helper and the bundles it reports.
// Owns the folder; one test.
class ChoiceTest : public testing::Test {
 protected:
  void SetUp() override {
    write_file(helper_, STANDIN);
    ::chmod(helper_.c_str(), 0755);
  }

  // A bundle reporting effects named `names`, with ids 1, 2, … in that order.
  std::string bundle(const std::string& file, const std::vector<std::string>& names) {
    const std::string path = (dir_.path() / file).string();
    std::string report;
    for (std::size_t i = 0; i < names.size(); ++i) report += report_line(path, static_cast<int>(i + 1), names[i]);
    return write_file(path, report);
  }

  TempDir dir_;
  fs::path helper_ = dir_.path() / "helper";
};

TEST_F(ChoiceTest, AClassIdIsTakenInUpperCaseWithoutAScan) {
  // No program is there: a scan could only fail.
  const auto chosen = tools::choose_effect("/no/such.vst3", "0123456789abcdefABCDEF0123456789", dir_.path() / "nothing");
  ASSERT_TRUE(chosen.has_value()) << chosen.error();
  EXPECT_EQ(*chosen, (client::EffectInfo{"/no/such.vst3", "0123456789ABCDEFABCDEF0123456789", "", "", ""}));
}

TEST_F(ChoiceTest, ANameIsMatchedExactlyFirstThenInAnyLetterCase) {
  const std::string several = bundle("several.vst3", {"Delay", "delay", "Reverb"});
  const std::string only = bundle("only.vst3", {"Chorus"});
  struct Case {
    std::string bundle;
    std::string wanted;
    int chosen;
  } cases[] = {
      {several, "Delay", 1},
      {several, "delay", 2},
      {several, "REVERB", 3},
      {only, "", 1},
      {only, "chorus", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    const auto chosen = tools::choose_effect(c.bundle, c.wanted, helper_);
    ASSERT_TRUE(chosen.has_value()) << chosen.error();
    EXPECT_EQ(chosen->cid, cid(c.chosen));
    EXPECT_EQ(chosen->path, c.bundle);
    EXPECT_EQ(chosen->vendor, "V");
  }
}

TEST_F(ChoiceTest, WhatNamesNoneOrSeveralIsRefusedListingTheEffects) {
  const std::string several = bundle("several.vst3", {"Delay", "delay", "Reverb"});
  const std::string empty = bundle("empty.vst3", {});
  const std::string missing = (dir_.path() / "missing.vst3").string();
  const std::string listing = "\n  " + cid(1) + "  Delay\n  " + cid(2) + "  delay\n  " + cid(3) + "  Reverb";
  struct Case {
    std::string bundle;
    std::string wanted;
    std::string reason;
  } cases[] = {
      {several, "", several + " has 3 effects; name one with --class (its id or its name):" + listing},
      {several, "Nope", several + " has no effect called \"Nope\"; it has:" + listing},
      // Two fit in any letter case, none exactly: neither is taken.
      {several, "DELAY", several + " has no effect called \"DELAY\"; it has:" + listing},
      // Not quite an id (a 'g', or 31 digits): taken as a name.
      {several, "0000000000000000000000000000000g", several + " has no effect called \"0000000000000000000000000000000g\"; it has:" + listing},
      {several, cid(1).substr(1), several + " has no effect called \"" + cid(1).substr(1) + "\"; it has:" + listing},
      {empty, "", empty + " has no audio effects"},
      {missing, "Delay", "can't list the effects in " + missing + ": couldn't load it: no such bundle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundle + " " + c.wanted);
    const auto chosen = tools::choose_effect(c.bundle, c.wanted, helper_);
    ASSERT_FALSE(chosen.has_value());
    EXPECT_EQ(chosen.error(), c.reason);
  }
}

}  // namespace
