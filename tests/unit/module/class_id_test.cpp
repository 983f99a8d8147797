// text (UTF-8 repair of char fields), hex and cid_of.

#include <gtest/gtest.h>

#include "helper/module/class_id.hpp"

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

TEST(ClassId, HexWritesUpperCaseDigitsInByteOrder) {
  vst3::Uid cid;
  for (std::uint8_t i = 0; i < 16; ++i) cid.bytes[i] = i;
  EXPECT_EQ(cid_text(cid), "000102030405060708090A0B0C0D0E0F");
  EXPECT_EQ(cid_text(vst3::make_uid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802)), "E831FF31F2D54301928EBBEE25697802");
  EXPECT_EQ(cid_text(vst3::Uid{}), std::string(32, '0'));
}

TEST(ClassId, ReadsBackWhatCidTextWritesInEitherCase) {
  for (int start = 0; start < 256; start += 16) {
    vst3::Uid cid;
    for (std::size_t i = 0; i < 16; ++i) cid.bytes[i] = static_cast<std::uint8_t>(start + 15 * i + 7);
    SCOPED_TRACE(cid_text(cid));
    EXPECT_EQ(cid_of(cid_text(cid)), cid);
  }
  const auto cid = cid_of("e831ff31f2d54301928ebbee25697802");
  ASSERT_TRUE(cid.has_value());
  EXPECT_EQ(*cid, vst3::make_uid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802));
  EXPECT_EQ(cid_of("E831ff31F2d54301928EBBee25697802"), cid);
}

TEST(ClassId, RejectsAnythingElse) {
  const std::string good = "000102030405060708090A0B0C0D0E0F";
  for (const std::string& bad : {
           std::string(),
           std::string("000102030405060708090A0B0C0D0E0"),    // 31 characters
           std::string("000102030405060708090A0B0C0D0E0F0"),  // 33 characters
           std::string("G00102030405060708090A0B0C0D0E0F"),   // not a hex digit
           std::string("000102030405060708090A0B0C0D0E0g"),
           std::string("000102030405060708090A0B0C0D0E\xC3\xA9"),  // 32 bytes, but one character is not ASCII
           std::string("000102030405060708090A0B0C0D0E0\xB0"),
           std::string("000102030405060708090A0B0C0D0E+F"),   // a sign is not a digit
           std::string("000102030405060708090A0B0C0D0E F"),
           std::string("0x0102030405060708090A0B0C0D0E0F"),
           std::string("00010203040506070809\0A0B0C0D0E0F", 32),
       }) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(cid_of(bad), std::nullopt);
  }
}

}  // namespace
