// The scan report's JSON strings and lines, byte for byte.

#include <gtest/gtest.h>

#include "proto/scan_line.hpp"

namespace {

using namespace tidewell_vsthost::proto;
using tidewell_vsthost::EffectInfo;

// Pins the exact text that json_string and scan_line produce, then checks that found_of turns such
// text back into an equal EffectInfo. The first two tests compare whole strings, so a changed
// escape, key order or space fails them. The last two go through found_of, first with scan_line's
// own output and then with hand-written text that it must refuse or accept.
TEST(JsonString, EscapesQuoteBackslashAndControlBytesOnly) {
  const struct {
    std::string bytes;
    // Includes the enclosing quotes, so empty input still gives two characters.
    std::string written;
  } cases[] = {
      {"", R"("")"},
      {"a\"b", R"("a\"b")"},
      {"C:\\x", R"("C:\\x")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"\x01\x0B\x1A\x1F", R"("\u0001\u000b\u001a\u001f")"},
      {"/ \x7F ~", "\"/ \x7F ~\""},                             // solidus and DEL stay as they are
      {"Caf\xC3\xA9 \xF0\x9F\x8E\xB5", "\"Caf\xC3\xA9 \xF0\x9F\x8E\xB5\""},  // UTF-8 stays UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(json_string(c.bytes), c.written);
  }
}

TEST(ScanLine, WritesAllFiveMembersInOrderWithoutWhitespace) {
  EXPECT_EQ(scan_line(EffectInfo{}), "{\"path\":\"\",\"cid\":\"\",\"name\":\"\",\"vendor\":\"\",\"kinds\":\"\"}\n");
  // Path, name and vendor each hold something that needs an escape, so a member written raw would
  // change the line.
  const EffectInfo found{.path = "/plug ins/A\\B.vst3/",
                    .cid = "000102030405060708090A0B0C0D0E0F",
                    .name = "Say \"Hi\"",
                    .vendor = "Tab\tVendor\x01",
                    .kinds = "Fx|Delay"};
  EXPECT_EQ(scan_line(found),
            "{\"path\":\"/plug ins/A\\\\B.vst3/\",\"cid\":\"000102030405060708090A0B0C0D0E0F\","
            "\"name\":\"Say \\\"Hi\\\"\",\"vendor\":\"Tab\\tVendor\\u0001\",\"kinds\":\"Fx|Delay\"}\n");
}

TEST(ScanLine, ReadsBackWhatItWrites) {
  // The second vendor is built with its length, 9, because a plain literal would stop at the NUL
  // after three bytes.
  const EffectInfo cases[] = {
      EffectInfo{},
      EffectInfo{.path = "/plug ins/A\\B.vst3/",
            .cid = "000102030405060708090A0B0C0D0E0F",
            .name = "Say \"Hi\"\n",
            .vendor = std::string("Nul\0Tab\t\x1F", 9),
            .kinds = "Fx|Caf\xC3\xA9|\xF0\x9F\x8E\xB5"},
  };
  for (const EffectInfo& found : cases) {
    const std::string line = scan_line(found);
    SCOPED_TRACE(line);
    // The line still ends in its line feed here, so found_of has to accept that while refusing
    // other trailing text. A refusal gives an empty optional, which compares unequal and fails the
    // check.
    EXPECT_EQ(found_of(line), found);
  }
}

TEST(ScanLine, ReadsOnlyObjectsWithEveryKeyAsAString) {
  const std::string_view bad[] = {
      "",
      "not json",
      R"(["path","cid","name","vendor","kinds"])",
      R"({"path":"p","cid":"c","name":"n","vendor":"v"})",              // no kinds
      R"({"path":"p","cid":"c","name":"n","vendor":"v","kinds":7})",    // not a string
      R"({"path":"p","cid":"c","name":"n","vendor":null,"kinds":"k"})",
      R"({"path":"p","cid":"c","name":"n","vendor":"v","kinds":"k"} trailing)",
  };
  for (const std::string_view line : bad) {
    SCOPED_TRACE(line);
    EXPECT_EQ(found_of(line), std::nullopt);
  }
  // A key it does not know is ignored, whatever the order.
  EXPECT_EQ(found_of(R"({"kinds":"k","new":1,"vendor":"v","name":"n","cid":"c","path":"p"})"),
            (EffectInfo{.path = "p", .cid = "c", .name = "n", .vendor = "v", .kinds = "k"}));
}

}  // namespace
