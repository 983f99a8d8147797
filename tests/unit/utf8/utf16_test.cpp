// UTF-16 from plug-ins to UTF-8 and back: pairs, unpaired surrogates, the NUL and the buffer's end.

#include <gtest/gtest.h>

#include <string>

#include "utf8/utf16.hpp"
#include "utf8/utf8.hpp"

namespace {

namespace utf8 = tidewell_vsthost::utf8;

TEST(FromUtf16, PairsBecomeOneCharacterAndUnpairedSurrogatesTheReplacement) {
  struct Case {
    const char* what;
    std::u16string units;
    std::string text;
  };
  const Case cases[] = {
      {"ASCII up to the NUL", std::u16string(u"Gain\0junk", 9), "Gain"},
      {"two and three bytes", u"Größe €", "Größe €"},
      {"a pair", u"\U0001F50A Level", "\xF0\x9F\x94\x8A Level"},
      {"a low surrogate alone", std::u16string{0xDC00, u'a'}, "\xEF\xBF\xBD" "a"},
      {"a high surrogate before a letter", std::u16string{0xD83D, u'a'}, "\xEF\xBF\xBD" "a"},
      {"two high surrogates", std::u16string{0xD83D, 0xD83D, 0xDD0A}, "\xEF\xBF\xBD\xF0\x9F\x94\x8A"},
      {"a high surrogate cut at the end", std::u16string{u'a', 0xD83D}, "a\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = utf8::from_utf16(c.units);
    EXPECT_EQ(text, c.text);
    EXPECT_TRUE(utf8::well_formed(text));
  }
}

TEST(FromUtf16, AFullBufferWithoutNulEndsAtItsEnd) {
  std::u16string units(128, u'x');
  units[127] = 0xD83D;  // the first half of a pair, its second half beyond the buffer
  EXPECT_EQ(utf8::from_utf16(units), std::string(127, 'x') + "\xEF\xBF\xBD");
}

TEST(ToUtf16, RoundTripsAndKeepsToItsLimit) {
  EXPECT_EQ(utf8::to_utf16("-20 dB", 127), std::u16string(u"-20 dB"));
  EXPECT_EQ(utf8::to_utf16("Größe \xF0\x9F\x94\x8A", 127), std::u16string(u"Größe \U0001F50A"));
  EXPECT_EQ(utf8::to_utf16("abc", 3), std::u16string(u"abc"));
  EXPECT_EQ(utf8::to_utf16("abcd", 3), std::nullopt);
  EXPECT_EQ(utf8::to_utf16("ab\xF0\x9F\x94\x8A", 3), std::nullopt);  // the pair needs two units
  EXPECT_EQ(utf8::to_utf16("a\xFF" "b", 127), std::u16string(u"a\uFFFDb"));
}

}  // namespace
