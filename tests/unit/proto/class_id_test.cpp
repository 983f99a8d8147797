// Class ids as text: written as 32 upper-case digits, read back in either case, compared ignoring case.

#include <gtest/gtest.h>

#include "proto/class_id.hpp"

namespace {

using namespace tidewell_vsthost;
using namespace tidewell_vsthost::proto;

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

TEST(ClassId, IsClassIdAndSameClassAgreeWithCidOf) {
  const struct {
    std::string_view a;
    std::string_view b;
    bool a_is_id;
    bool same;
  } cases[] = {
      {"E831FF31F2D54301928EBBEE25697802", "e831ff31f2d54301928ebbee25697802", true, true},
      {"E831FF31F2D54301928EBBEE25697802", "E831FF31F2D54301928EBBEE25697803", true, false},
      {"E831FF31F2D54301928EBBEE2569780", "E831FF31F2D54301928EBBEE2569780", false, false},  // not ids: never the same class
      {"mda Delay", "MDA DELAY", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
    EXPECT_EQ(is_class_id(c.a), c.a_is_id);
    EXPECT_EQ(same_class(c.a, c.b), c.same);
    EXPECT_EQ(same_class(c.b, c.a), c.same);
  }
}

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(equal_ignoring_ascii_case("Instrument", "iNSTRUMENT"));
  EXPECT_FALSE(equal_ignoring_ascii_case("Instrument", "Instruments"));
  EXPECT_FALSE(equal_ignoring_ascii_case("\xC3\x89", "\xC3\xA9"));  // no folding beyond A-Z
  EXPECT_FALSE(equal_ignoring_ascii_case("[", "{"));                  // 0x5B and 0x7B differ by 0x20 too
}

}  // namespace
