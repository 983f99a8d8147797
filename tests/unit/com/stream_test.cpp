// Stream through its IBStream pointer: reads, writes and seeks, including a cursor beyond the end.
// The class itself is touched only to make it and to capture its bytes, as the state transfer does.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "helper/com/stream.hpp"
#include "vst3/vst3.hpp"

namespace {

using namespace tidewell_vsthost::helper;
using Bytes = std::vector<std::uint8_t>;

// Exercises a byte stream whose single cursor is shared by reads, writes and seeks, and checks the
// reported counts and positions as well as the bytes held afterwards. The cursor may lie beyond
// the end: a seek only moves it, a read brings it back to the end, and a write fills the gap with
// zeros. A write that would pass the size limit is refused and changes neither bytes nor cursor.
// The cursor carries over from call to call, so the order of steps within a test matters.
constexpr vst3::int32 COUNT_MARKER = -77;
// Both markers are negative, which no successful call reports, so a marker still in place means
// the out value was not written.
constexpr vst3::int64 POSITION_MARKER = -88;

// One stream seen two ways: the plug-in's IBStream pointer and the capture of its bytes.
struct Fixture {
  // Owns the stream, while io only borrows it. It must stay declared before io, because members
  // are initialised in that order and io is taken from it.
  vst3::Ref<com::Stream> stream;
  vst3::IBStream* io;

  explicit Fixture(const Bytes& bytes = {}) : stream(vst3::make<com::Stream>(bytes)), io(stream.get()) {}

  // Returns a copy, so a captured state does not change with later writes.
  Bytes data() const { return Bytes(stream->data().begin(), stream->data().end()); }

  vst3::int64 tell() const {
    vst3::int64 at = POSITION_MARKER;
    EXPECT_EQ(io->tell(&at), vst3::kResultOk);
    return at;
  }

  // Expects success, so tests of refused modes call io directly.
  vst3::int64 seek(vst3::int64 pos, vst3::int32 mode) const {
    vst3::int64 at = POSITION_MARKER;
    EXPECT_EQ(io->seek(pos, mode, &at), vst3::kResultOk);
    return at;
  }

  // A negative count gets an empty buffer but is passed on unchanged, so the stream's own handling
  // is tested. The result is cut to the number of bytes reported as read.
  Bytes read(vst3::int32 count) const {
    Bytes buffer(static_cast<std::size_t>(std::max(count, 0)), 0xEE);
    vst3::int32 got = COUNT_MARKER;
    EXPECT_EQ(io->read(buffer.data(), count, &got), vst3::kResultOk);
    EXPECT_GE(got, 0);
    // Nothing beyond what was read may be touched.
    for (std::size_t i = static_cast<std::size_t>(std::max(got, 0)); i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE);
    buffer.resize(static_cast<std::size_t>(std::max(got, 0)));
    return buffer;
  }

  // Takes its bytes by value because the interface wants a pointer to non-const data.
  vst3::int32 write(Bytes bytes) const {
    vst3::int32 put = COUNT_MARKER;
    EXPECT_EQ(io->write(bytes.data(), static_cast<vst3::int32>(bytes.size()), &put), vst3::kResultOk);
    return put;
  }
};

// The values 1 to 10 contain no zero, so bytes filled in by the stream stand out.
Bytes ten() {
  Bytes b(10);
  std::iota(b.begin(), b.end(), std::uint8_t{1});
  return b;
}

TEST(Stream, StartsAtZeroWithACopyOfItsBytes) {
  Bytes source = ten();
  Fixture s(source);
  source[0] = 0;
  EXPECT_EQ(s.data(), ten());
  EXPECT_EQ(s.tell(), 0);
  EXPECT_EQ(Fixture().data(), Bytes{});
}

// Reading 4 and then asking for 100 gives the remaining 6, and a further read gives none. All
// three succeed, so a caller must look at the count to notice the end.
TEST(Stream, ReadsWhatIsThereAndStopsAtTheEnd) {
  Fixture s(ten());
  EXPECT_EQ(s.read(4), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(s.tell(), 4);
  EXPECT_EQ(s.read(100), (Bytes{5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(s.tell(), 10);
  EXPECT_EQ(s.read(4), Bytes{}) << "the end is not an error";
  EXPECT_EQ(s.tell(), 10);

  s.seek(8, vst3::kIBSeekSet);
  EXPECT_EQ(s.read(-3), Bytes{}) << "a negative count reads nothing";
  EXPECT_EQ(s.tell(), 8);

  // A null buffer or a null count pointer is tolerated; the cursor still moves.
  EXPECT_EQ(s.io->read(nullptr, 1, nullptr), vst3::kResultOk);
  EXPECT_EQ(s.tell(), 9);
  EXPECT_EQ(s.data(), ten());
}

TEST(Stream, ReadAndWriteBeyondTheEnd) {
  {
    Fixture s(ten());
    EXPECT_EQ(s.seek(20, vst3::kIBSeekSet), 20);
    EXPECT_EQ(s.read(4), Bytes{});
    EXPECT_EQ(s.tell(), 10) << "a read beyond the end moves the cursor back to the end";
    EXPECT_EQ(s.data(), ten());
  }
  {
    Fixture s(ten());
    EXPECT_EQ(s.seek(20, vst3::kIBSeekSet), 20);
    EXPECT_EQ(s.write({0xA1, 0xA2, 0xA3}), 3);
    Bytes expected = ten();
    // Ten zeros cover positions 10 to 19, and the three new bytes bring the size and the cursor to
    // 23.
    expected.resize(20, 0);
    expected.insert(expected.end(), {0xA1, 0xA2, 0xA3});
    EXPECT_EQ(s.data(), expected) << "the gap is filled with zeros";
    EXPECT_EQ(s.tell(), 23);
  }
}

TEST(Stream, SeekFromEachBaseClampsAtZeroAndRefusesOtherModes) {
  Fixture s(ten());
  struct Case {
    vst3::int64 pos;
    vst3::int32 mode;
    vst3::int64 expected;
  };
  // The rows share one stream, so each kIBSeekCur row starts where the row before ended: 2 - 5 is
  // clamped to 0, then 0 + 7 gives 7 and 7 + 3 gives 10. The kIBSeekEnd rows count from size 10,
  // so -4 gives 6.
  const Case cases[] = {
      {2, vst3::kIBSeekSet, 2},
      {-5, vst3::kIBSeekCur, 0},
      {7, vst3::kIBSeekCur, 7},
      {3, vst3::kIBSeekCur, 10},
      {3, vst3::kIBSeekEnd, 13},
      {-4, vst3::kIBSeekEnd, 6},
      {-100, vst3::kIBSeekEnd, 0},
      {-1, vst3::kIBSeekSet, 0},
      {std::numeric_limits<vst3::int64>::min(), vst3::kIBSeekCur, 0},
      {1000, vst3::kIBSeekSet, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("seek " + std::to_string(c.pos) + " mode " + std::to_string(c.mode));
    EXPECT_EQ(s.seek(c.pos, c.mode), c.expected);
    EXPECT_EQ(s.tell(), c.expected);
  }
  EXPECT_EQ(s.io->seek(0, vst3::kIBSeekSet, nullptr), vst3::kResultOk);
  EXPECT_EQ(s.tell(), 0);

  // Position 4 differs from 1, 5 and 11, the places a seek by 1 would reach from the start, the
  // cursor or the end, so a wrongly accepted mode would show.
  s.seek(4, vst3::kIBSeekSet);
  for (const vst3::int32 mode : {3, -1, 100}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    vst3::int64 at = POSITION_MARKER;
    EXPECT_EQ(s.io->seek(1, mode, &at), vst3::kInvalidArgument);
    EXPECT_EQ(at, POSITION_MARKER);
    EXPECT_EQ(s.tell(), 4);
  }
  EXPECT_EQ(s.io->tell(nullptr), vst3::kInvalidArgument);
  EXPECT_EQ(s.data(), ten());
}

TEST(Stream, WritesUpToTheLimitAndRefusesMore) {
  // This is 67,108,864 bytes; a stream of exactly this size is still allowed.
  constexpr vst3::int32 LIMIT = 0x4000000;
  {
    Fixture s;
    Bytes big(LIMIT, 0x5C);
    EXPECT_EQ(s.write(big), LIMIT);
    EXPECT_EQ(s.stream->data().size(), static_cast<std::size_t>(LIMIT));
    EXPECT_EQ(s.stream->data()[LIMIT - 1], 0x5C);
    EXPECT_EQ(s.tell(), LIMIT);
  }
  {
    Fixture s;
    EXPECT_EQ(s.write({1, 2, 3}), 3);
    Bytes big(static_cast<std::size_t>(LIMIT) + 1, 0x5C);
    vst3::int32 put = COUNT_MARKER;
    // Called on io directly because the fixture's write expects success.
    EXPECT_EQ(s.io->write(big.data(), LIMIT + 1, &put), vst3::kOutOfMemory);
    EXPECT_EQ(put, COUNT_MARKER);
    EXPECT_EQ(s.data(), (Bytes{1, 2, 3})) << "a refused write changes nothing";
    EXPECT_EQ(s.tell(), 3);
  }
}

TEST(Stream, WritesWithoutBytes) {
  Fixture s(ten());
  vst3::int32 put = COUNT_MARKER;
  // A negative count is treated as zero: the call succeeds and reports 0 bytes written.
  EXPECT_EQ(s.io->write(nullptr, -4, &put), vst3::kResultOk);
  EXPECT_EQ(put, 0);
  EXPECT_EQ(s.tell(), 0);
  EXPECT_EQ(s.data(), ten());

  // A null buffer with a count still makes room, filled with zeros, and moves the cursor.
  s.seek(8, vst3::kIBSeekSet);
  EXPECT_EQ(s.io->write(nullptr, 4, nullptr), vst3::kResultOk);
  Bytes expected = ten();  // bytes 8 and 9 stay as they were
  // Writing 4 from position 8 ends at 12, so only positions 10 and 11 are new and zero.
  expected.resize(12, 0);
  EXPECT_EQ(s.data(), expected);
  EXPECT_EQ(s.tell(), 12);
}

// Writing over the first 4 of 104 bytes must not cut off the rest, as a plug-in may go back to
// complete its header after the body.
TEST(Stream, AStateRewrittenAfterRewindingIsCapturedWhole) {
  Fixture s;
  const Bytes header = {'H', 'D', 'R', '0'};
  Bytes body(100);
  std::iota(body.begin(), body.end(), std::uint8_t{0});
  EXPECT_EQ(s.write(header), 4);
  EXPECT_EQ(s.write(body), 100);
  EXPECT_EQ(s.seek(0, vst3::kIBSeekSet), 0);
  EXPECT_EQ(s.write({'H', 'D', 'R', '9'}), 4);
  EXPECT_EQ(s.tell(), 4);

  Bytes expected = {'H', 'D', 'R', '9'};
  expected.insert(expected.end(), body.begin(), body.end());
  EXPECT_EQ(s.data(), expected);

  // Read back from the start as a restore would.
  s.seek(0, vst3::kIBSeekSet);
  EXPECT_EQ(s.read(200), expected);
}

TEST(Stream, ACursorBeyondAnyPossibleSizeStaysAPositionAndCannotBeWrittenAt) {
  constexpr vst3::int64 MAX = std::numeric_limits<vst3::int64>::max();
  Fixture s(ten());
  EXPECT_EQ(s.seek(MAX, vst3::kIBSeekSet), MAX);
  // Adding 10 to the largest 64-bit value would overflow, so the sum stops at that value. The seek
  // from the end, 10 plus MAX, meets the same bound.
  EXPECT_EQ(s.seek(10, vst3::kIBSeekCur), MAX) << "the cursor must stay a non-negative position";
  EXPECT_EQ(s.seek(MAX, vst3::kIBSeekEnd), MAX);

  vst3::int32 put = COUNT_MARKER;
  vst3::uint8 byte = 1;
  // Even one byte here would need an end position that 64 bits cannot hold, so the write must be
  // refused before any such sum is used.
  EXPECT_EQ(s.io->write(&byte, 1, &put), vst3::kOutOfMemory);
  EXPECT_EQ(put, COUNT_MARKER);
  EXPECT_EQ(s.tell(), MAX);
  EXPECT_EQ(s.data(), ten());

  EXPECT_EQ(s.read(4), Bytes{});
  EXPECT_EQ(s.tell(), 10);
}

}  // namespace
