// The UTF-8 check applied to every argument.

#include "utf8/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace utf8 = tidewell_vsthost::utf8;

TEST(IsUtf8, AcceptsWellFormedAndRefusesTheRest) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"run", true},
      {std::string("a\0b", 3), true},
      {"\xc3\xa9", true},                // é
      {"\xe2\x82\xac", true},            // €
      {"\xf0\x9f\x8e\xb5", true},        // U+1F3B5
      {"\xef\xbf\xbf", true},            // U+FFFF
      {"\xf4\x8f\xbf\xbf", true},        // U+10FFFF
      {"\xed\x9f\xbf", true},            // U+D7FF, just below the surrogates
      {"\xee\x80\x80", true},            // U+E000, just above them
      {"\xff", false},
      {"\xfe", false},
      {"\x80", false},                   // a stray continuation byte
      {"abc\xbf", false},
      {"\xc3", false},                   // cut short
      {"\xe2\x82", false},
      {"\xf0\x9f\x8e", false},
      {"\xc3\x28", false},               // continuation missing
      {"\xe2\x28\xa1", false},
      {"\xe2\x82\x28", false},
      {"\xc0\xaf", false},               // overlong "/"
      {"\xc1\xbf", false},
      {"\xe0\x80\xaf", false},
      {"\xe0\x9f\xbf", false},
      {"\xf0\x80\x80\xaf", false},
      {"\xf0\x8f\xbf\xbf", false},
      {"\xed\xa0\x80", false},           // U+D800
      {"\xed\xbf\xbf", false},           // U+DFFF
      {"\xf4\x90\x80\x80", false},       // U+110000
      {"\xf5\x80\x80\x80", false},
      {"\xf8\x88\x80\x80\x80", false},
      {"ok\xc3\xa9ok\xff", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(utf8::well_formed(c.text), c.valid);
  }
}
