// Automation files and the values they and --param write: points with their line numbers, comments
// and blanks passed over, #ID kept as a parameter, values as written or normalized with a trailing n,
// and every malformed line refused as "NAME:LINE: why".

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/render/automation_file.hpp"
#include "tools/render/written_value.hpp"

namespace {

using namespace tidewell_vsthost::tools;
using testing::HasSubstr;
using testing::StartsWith;

WrittenValue text(const std::string& written) { return {std::nullopt, written}; }
WrittenValue normalized(double value, const std::string& written) { return {value, written}; }

TEST(WrittenValue, ATrailingNAfterANumberMakesItNormalizedAnythingElseIsTheEffectsText) {
  const struct {
    std::string given;
    WrittenValue expected;
  } cases[] = {
      {"0.25n", normalized(0.25, "0.25n")},
      {" 0n ", normalized(0.0, "0n")},
      {"1n", normalized(1.0, "1n")},
      {"+.5n", normalized(0.5, "+.5n")},
      {"1e-1n", normalized(0.1, "1e-1n")},
      {"-6 dB", text("-6 dB")},
      {"\t-6 dB  ", text("-6 dB")},
      {"0.25", text("0.25")},  // a bare number is the effect's to read, in its own units
      {"On", text("On")},      // ends in n, but is no number
      {"n", text("n")},
      {"Hall", text("Hall")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    const auto written = written_value(c.given);
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_EQ(*written, c.expected);
  }
}

TEST(WrittenValue, MalformedOrOutOfRangeNormalizedValuesAndEmptyOnesAreRefused) {
  const struct {
    std::string given;
    std::string says;
  } cases[] = {
      {"1.5n", "1.5n is outside 0..1"},
      {"-0.1n", "-0.1n is outside 0..1"},
      {"0.5.5n", "\"0.5.5n\" is not a normalized value"},
      {"0.5 n", "\"0.5 n\" is not a normalized value"},
      {"-infn", "is not a normalized value"},
      {"+n", "is not a normalized value"},
      {"", "no value given"},
      {"   ", "no value given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    const auto written = written_value(c.given);
    ASSERT_FALSE(written.has_value());
    EXPECT_THAT(written.error(), HasSubstr(c.says));
  }
}

TEST(AutomationFile, GivesEachPointWithItsLineAndPassesOverCommentsAndBlanks) {
  const std::string file =
      "# seconds, parameter, value\r\n"
      "\n"
      "0, Gain, 0 dB\r\n"
      "   \t\n"
      "  2.5 ,gain,-60 dB   # down to the floor\n"
      "1,#1,0.25n\n"
      "1, #12 , R20#not part of it\n"
      "3, Mix, 1,5 %\n"  // the value is the rest of the line, commas and all
      "1e1, Gain, 0n";     // no line feed at the end
  const auto points = parse_automation(file, "a.txt");
  ASSERT_TRUE(points.has_value()) << points.error();
  const std::vector<AutomationLine> expected{
      {3, 0.0, "Gain", text("0 dB")},       {5, 2.5, "gain", text("-60 dB")}, {6, 1.0, "#1", normalized(0.25, "0.25n")},
      {7, 1.0, "#12", text("R20")},         {8, 3.0, "Mix", text("1,5 %")},  {9, 10.0, "Gain", normalized(0.0, "0n")},
  };
  EXPECT_EQ(*points, expected);

  for (const std::string_view nothing : {"", "\n\n", "# only a comment\n", "  # indented\n\t\n"}) {
    const auto none = parse_automation(nothing, "a.txt");
    ASSERT_TRUE(none.has_value()) << none.error();
    EXPECT_TRUE(none->empty());
  }
}

TEST(AutomationFile, ALineThatIsNotAPointIsRefusedWithTheFileAndItsLine) {
  const struct {
    std::string line;
    std::string says;
  } cases[] = {
      {"0 Gain 0 dB", "expected three fields: seconds, parameter, value"},
      {"0, Gain", "expected three fields"},
      {"0, Gain, # value commented out", "the value is missing"},
      {"0, Gain,", "the value is missing"},
      {", Gain, 0 dB", "the time is missing"},
      {"0, , 0 dB", "the parameter is missing"},
      {"0, # Gain, 0 dB", "expected three fields"},  // a '#' after a blank is a comment, not #ID
      {"soon, Gain, 0 dB", "\"soon\" is not a time in seconds"},
      {"1.5.2, Gain, 0 dB", "\"1.5.2\" is not a time in seconds"},
      {"1 s, Gain, 0 dB", "\"1 s\" is not a time in seconds"},
      {"inf, Gain, 0 dB", "\"inf\" is not a time in seconds"},
      {"nan, Gain, 0 dB", "\"nan\" is not a time in seconds"},
      {"-1, Gain, 0 dB", "-1 is before the start"},
      {"1e12, Gain, 0 dB", "too late"},
      {"0, Gain, 2n", "2n is outside 0..1"},
      {"0, Gain, 0..5n", "is not a normalized value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Two good lines, a comment and a blank line come first: the bad one is line 5.
    const auto points = parse_automation("0, Gain, 0 dB\n# a comment\n\n1, Gain, -6 dB\n" + c.line + "\n2, Gain, 0 dB\n",
                                         "ramps/down.txt");
    ASSERT_FALSE(points.has_value());
    EXPECT_THAT(points.error(), StartsWith("ramps/down.txt:5: "));
    EXPECT_THAT(points.error(), HasSubstr(c.says));
  }
}

}  // namespace
