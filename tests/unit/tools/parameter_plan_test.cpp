// What --param and automation points mean to an effect: parameters named by title in any letter case
// or by #ID (the way to one of two sharing a title), outputs refused, the effect's own reading of its
// texts (its reason passed on), a later --param replacing an earlier one, and a parameter's automation
// points going forward in time, each refusal naming the argument or the file and line.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tools/render/parameter_plan.hpp"

namespace {

using namespace tidewell_vsthost;
using tools::AutomationLine;
using tools::ParamArg;
using tools::WrittenValue;
using testing::HasSubstr;

client::Parameter parameter(std::uint32_t id, std::string title, bool read_only = false) {
  client::Parameter p;
  p.id = id;
  p.title = std::move(title);
  p.read_only = read_only;
  return p;
}

// Two "Level"s (ids 4 and 9), a "Mode" and an output.
const client::Parameters PARAMETERS({parameter(4, "Level"), parameter(9, "Level"), parameter(2, "Mode"),
                                     parameter(7, "Meter", true)});

// Reads "Hall" as 0.5 and "Room" as 0.25, for id 2 only; its refusal is the effect's reason.
std::expected<double, std::string> read_text(std::uint32_t id, std::string_view text) {
  if (id == 2 && text == "Hall") return 0.5;
  if (id == 2 && text == "Room") return 0.25;
  return std::unexpected("it can't read that text as a value");
}

TEST(ParameterPlan, ParametersAreNamedByTitleInAnyCaseOrByIdAndOnlyInputsCanBeSet) {
  const struct {
    std::string name;
    std::uint32_t id;
  } found[] = {{"Mode", 2}, {"mODE", 2}, {"#4", 4}, {"#9", 9}};
  for (const auto& c : found) {
    SCOPED_TRACE(c.name);
    const auto named = tools::parameter_named(PARAMETERS, c.name);
    ASSERT_TRUE(named.has_value()) << named.error();
    EXPECT_EQ((*named)->id, c.id);
  }
  const struct {
    std::string name;
    std::string says;
  } refused[] = {
      {"Level", "ids 4 and 9"},
      {"Volume", "no parameter titled \"Volume\""},
      {"#5", "no parameter with id 5"},
      {"#", "\"#\" is not a parameter id"},
      {"#4a", "\"#4a\" is not a parameter id"},
      {"#-1", "\"#-1\" is not a parameter id"},
      {"Meter", "Meter is read-only"},
      {"#7", "Meter is read-only"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const auto named = tools::parameter_named(PARAMETERS, c.name);
    ASSERT_FALSE(named.has_value());
    EXPECT_THAT(named.error(), HasSubstr(c.says));
  }
}

TEST(ParameterPlan, ParamValuesAreReadByTheEffectUnlessNormalizedAndTheLastOfAParameterCounts) {
  std::vector<ParamArg> params;
  for (const std::string given : {"Mode=Hall", "#4 = 0.3n", "mode=Room"}) {
    auto param = tools::param_arg(given);
    ASSERT_TRUE(param.has_value()) << param.error();
    params.push_back(std::move(*param));
  }
  const auto start = tools::start_values(params, PARAMETERS, read_text);
  ASSERT_TRUE(start.has_value()) << start.error();
  EXPECT_EQ(*start, (std::vector<client::Point>{{2, 0, 0.25}, {4, 0, 0.3}}));

  const auto unread = tools::start_values({ParamArg{"Mode=Loud", "Mode", WrittenValue{std::nullopt, "Loud"}}}, PARAMETERS, read_text);
  ASSERT_FALSE(unread.has_value());
  EXPECT_EQ(unread.error(), "--param \"Mode=Loud\": Mode can't be set to \"Loud\": it can't read that text as a value");
}

TEST(ParameterPlan, AutomationPointsBecomeLanesInTimeOrderPerParameter) {
  const auto line = [](std::size_t n, double seconds, std::string name, std::string value) {
    auto written = tools::written_value(value);
    return AutomationLine{n, seconds, std::move(name), *written};
  };
  // Mode and #4 interleaved; equal times make a step.
  const std::vector<AutomationLine> lines{line(1, 0.0, "Mode", "Room"), line(2, 0.0, "#4", "1n"),
                                          line(3, 1.0, "mode", "Hall"), line(4, 1.0, "MODE", "0n"),
                                          line(5, 0.5, "#4", "0n")};
  const auto lanes = tools::automation_lanes(lines, "a.txt", PARAMETERS, read_text);
  ASSERT_TRUE(lanes.has_value()) << lanes.error();
  ASSERT_EQ(lanes->size(), 2u);
  EXPECT_EQ((*lanes)[0].id, 2u);
  ASSERT_EQ((*lanes)[0].points.size(), 3u);
  EXPECT_EQ((*lanes)[0].points[1].value, 0.5);
  EXPECT_EQ((*lanes)[0].points[2].value, 0.0);
  EXPECT_EQ((*lanes)[1].id, 4u);
  EXPECT_EQ((*lanes)[1].points[1].seconds, 0.5);

  const struct {
    std::vector<AutomationLine> lines;
    std::string error;
  } cases[] = {
      {{line(1, 2.0, "Mode", "Hall"), line(2, 1.0, "#4", "0n"), line(7, 1.5, "Mode", "Room")},
       "a.txt:7: Mode goes back in time: 1.5 s comes after 2 s on line 1"},
      {{line(3, 0.0, "Volume", "0n")}, "a.txt:3: it has no parameter titled \"Volume\" (tidewell params lists them)"},
      {{line(4, 0.0, "Mode", "Loud")}, "a.txt:4: Mode can't be set to \"Loud\": it can't read that text as a value"},
      {{line(5, 0.0, "Meter", "0n")}, "a.txt:5: Meter is read-only: the effect reports it, nothing sets it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const auto refused = tools::automation_lanes(c.lines, "a.txt", PARAMETERS, read_text);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), c.error);
  }
}

}  // namespace
