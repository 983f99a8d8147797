// Decimal numbers as std::from_chars reads a double in its general format, without from_chars.

#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tools/render/decimal.hpp"

namespace {

using tidewell_vsthost::tools::decimal_number;

// Runs decimal_number over a table in which nullopt marks text it must refuse, including partly
// numeric text such as "1e" and a value too large for a double, "1e999".
TEST(DecimalNumber, ReadsWhatFromCharsReadsAndNothingElse) {
  const std::pair<std::string, std::optional<double>> cases[] = {
      {"0", 0.0},          {"0.5", 0.5},        {"-1.25", -1.25},  {".5", 0.5},          {"5.", 5.0},
      {"1e3", 1000.0},     {"2.5E-1", 0.25},    {"1e+2", 100.0},   {"007", 7.0},         {"-0", -0.0},
      {"", std::nullopt},  {"-", std::nullopt}, {".", std::nullopt}, {"+1", std::nullopt}, {" 1", std::nullopt},
      {"1 ", std::nullopt}, {"1e", std::nullopt}, {"1e+", std::nullopt}, {"0x10", std::nullopt},
      {"inf", std::nullopt}, {"nan", std::nullopt}, {"1,5", std::nullopt}, {"--1", std::nullopt},
      {"1e999", std::nullopt}, {"1.2.3", std::nullopt},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE("\"" + text + "\"");
    const auto read = decimal_number(text);
    // Stops the test on a mismatch, so *read below is reached only when both sides hold a number.
    ASSERT_EQ(read.has_value(), value.has_value());
    if (value) {
      // Exact comparison works because the expected values, such as 0.25 for "2.5E-1", have exact
      // binary forms.
      EXPECT_EQ(*read, *value);
      // -0.0 == 0.0 is true, so only the sign bit shows that "-0" kept its minus.
      EXPECT_EQ(std::signbit(*read), std::signbit(*value));
    }
  }
}

}  // namespace
