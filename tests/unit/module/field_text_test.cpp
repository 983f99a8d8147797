// The factory's fixed-size char fields as text: up to the first zero, invalid UTF-8 repaired.

#include <gtest/gtest.h>

#include "helper/module/field_text.hpp"

namespace {

using namespace tidewell_vsthost::helper::module;

const std::string FFFD = "\xEF\xBF\xBD";

std::string text_of(std::string_view field) { return field_text(field.data(), field.size()); }

TEST(Text, StopsAtTheFirstZeroOrTakesTheWholeField) {
  EXPECT_EQ(text_of(std::string_view("Delay\0garbage\xFF", 14)), "Delay");
  EXPECT_EQ(text_of(std::string_view("\0Delay", 6)), "");
  EXPECT_EQ(text_of("Full field"), "Full field");
  const std::string sixty_four(64, 'N');
  EXPECT_EQ(field_text(sixty_four.data(), 64), sixty_four);
  EXPECT_EQ(field_text(sixty_four.data(), 10), std::string(10, 'N'));  // never reads past the field
}

TEST(Text, ReplacesEachMaximalInvalidSubpartWithOneReplacementCharacter) {
  const struct {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5"},  // valid stays
      {"a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d",
       "a" + FFFD + FFFD + FFFD + "b" + FFFD + "c" + FFFD + FFFD + "d"},  // the standard's own example
      {"\xC0\xAF", FFFD + FFFD},                                         // overlong lead bytes start nothing
      {"\xE0\x80\x80", FFFD + FFFD + FFFD},                              // overlong three-byte form
      {"\xED\xA0\x80", FFFD + FFFD + FFFD},                              // a surrogate
      {"\xF4\x90\x80\x80", FFFD + FFFD + FFFD + FFFD},                   // above U+10FFFF
      {"\xF5\xFF", FFFD + FFFD},
      {"x\xE2\x82", "x" + FFFD},         // cut short at the end of the field
      {"\xE2\x82x", FFFD + "x"},         // cut short by an ASCII byte
      {"\xF0\x9F\x8E\xE2\x82\xAC", FFFD + "\xE2\x82\xAC"},
      {"\xEF\xBF\xBD", FFFD},            // U+FFFD itself is valid
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(text_of(c.bytes), c.expected);
  }
}

}  // namespace
