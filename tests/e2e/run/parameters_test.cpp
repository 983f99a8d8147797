// The parameters extension end to end, on the fixture's "Params" class: its list as JSON lines, the
// controller's conversions both ways, blocks that carry the parent's points (checked whole, split by
// piece, with the line between points kept across the pieces' edges) and whose replies carry the output
// values, and the parent's values reaching the controller.
// Requests are written byte by byte from the documented layouts; replies are read with proto's readers.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <span>

#include "proto/changed_block.hpp"
#include "proto/conversion.hpp"
#include "proto/parameter_line.hpp"
#include "run_fixture.hpp"

// Failures print what a parent would read.
namespace tidewell_vsthost {
// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to sit in the
// namespace of Parameter. In the unnamed namespace below it would not be found, and a failed
// comparison would print without this form.
void PrintTo(const Parameter& p, std::ostream* os) { *os << proto::parameter_line(p); }
namespace proto {
// OutputValue belongs to the nested proto namespace, so its printer needs a place of its own
// there. A failed comparison shows each value as id=value.
void PrintTo(const OutputValue& v, std::ostream* os) { *os << v.id << '=' << v.value; }
}  // namespace proto
}  // namespace tidewell_vsthost

namespace {

using namespace run_test;
namespace params = fixture::effect::params;
namespace proto = tidewell_vsthost::proto;
using tidewell_vsthost::Parameter;
using fixture::effect::METER_ID;

// The extension's tags as a parent spells them: each reply has its request's number.
namespace ext {
// The numbers are written out here, so a renumbered tag in the helper makes these tests fail
// instead of following along.
inline constexpr std::uint8_t PARAMETERS = 16, TEXT_OF_VALUE = 17, VALUE_OF_TEXT = 18, CHANGED_BLOCK = 19;
}

constexpr const char* REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// Gives the eight bytes of an f64, low half first. 1.0 has the bits 0x3FF0000000000000, so it goes
// out as six zero bytes, then F0 and 3F. No value is filtered, which lets the tests send a NaN or
// an infinity.
std::string le64(double value) {
  std::uint64_t bits;
  // memcpy takes the bit pattern without breaking the aliasing rules, as reading the double
  // through an integer pointer would.
  std::memcpy(&bits, &value, 8);
  return le32(static_cast<std::uint32_t>(bits)) + le32(static_cast<std::uint32_t>(bits >> 32));
}

// A changed block's reply, copied out of its frame.
struct Reply {
  std::uint32_t cookie = 0;
  std::vector<float> left;
  std::vector<float> right;
  std::vector<proto::OutputValue> outputs;
};

// Reads a changed block's reply with proto's own reader, which takes a Payload, so the bytes are
// copied into one first. That payload ends with this function, so samples and outputs are copied
// into vectors before the return. Bytes the reader rejects give nullopt.
std::optional<Reply> reply_of(std::string_view bytes) {
  proto::Payload payload(bytes.size());
  std::copy(bytes.begin(), bytes.end(), payload.bytes().begin());
  const auto decoded = proto::changed_reply_of(payload);
  if (!decoded) return std::nullopt;
  Reply reply{decoded->cookie, {decoded->left.begin(), decoded->left.end()},
              {decoded->right.begin(), decoded->right.end()}, {}};
  for (std::size_t i = 0; i < decoded->output_count(); ++i) reply.outputs.push_back(decoded->output(i));
  return reply;
}

// One point of a changed block, with its fields in the order they have on the wire. The offset
// counts samples from the start of the whole block, not of a piece. Nothing is checked here, so
// the tests can also build points the helper must refuse.
struct P {
  std::uint32_t id;
  std::uint32_t offset;
  double value;
};

// u32 cookie, u32 n, the samples, u32 count, count x (u32 id, u32 offset, f64 value).
std::string changed_payload(std::uint32_t cookie, const std::vector<float>& left, const std::vector<float>& right,
                            const std::vector<P>& points) {
  // The sample count is taken from the left channel alone, so both channels must have the same
  // length for a well-formed request.
  std::string bytes = le32(cookie) + le32(static_cast<std::uint32_t>(left.size()));
  // block_payload starts with a 4-byte cookie, which substr drops, so just the samples are
  // appended. With 8 samples a side the point count then starts at byte 4 + 4 + 32 + 32 = 72.
  bytes += block_payload(0, left, right).substr(4);
  bytes += le32(static_cast<std::uint32_t>(points.size()));
  // Points go out in the order given, unsorted, because their order is itself under test.
  for (const P& p : points) bytes += le32(p.id) + le32(p.offset) + le64(p.value);
  return bytes;
}

// Exactly 12 bytes: a u32 id and an f64. The tests cut a byte off or add one to get a malformed
// request.
std::string text_request(std::uint32_t id, double value) { return le32(id) + le64(value); }
// The text is simply the rest of the payload, with neither a length nor a terminator.
std::string value_request(std::uint32_t id, std::string_view text) { return le32(id) + std::string(text); }

Frame text_frame(std::string_view text) { return Frame{ext::TEXT_OF_VALUE, std::string(text)}; }
// Frames are compared byte for byte, so the value in the reply has to be the same double, with no
// tolerance.
Frame value_frame(double value) { return Frame{ext::VALUE_OF_TEXT, le64(value)}; }

// Each sample is computed from its index rather than by adding up steps, so a test can work out a
// single one with the same arithmetic. Sample 48 of ramp(64, 0.64f, -0.01f) is 0.64f - 0.01f *
// 48.0f, without gathered rounding.
std::vector<float> ramp(std::size_t n, float from, float step) {
  std::vector<float> samples(n);
  for (std::size_t i = 0; i < n; ++i) samples[i] = from + step * static_cast<float>(i);
  return samples;
}

// A changed block answered as one: its reply read back, with the cookie checked.
Reply changed_block(HelperClient& client, std::uint32_t cookie, const std::vector<float>& left,
                    const std::vector<float>& right, const std::vector<P>& points) {
  const auto frame = client.request(ext::CHANGED_BLOCK, changed_payload(cookie, left, right, points));
  // GoogleTest's ASSERT macros need a function returning void, so this helper records a failure
  // and carries on. The fallbacks keep a missing frame from being dereferenced, and the caller
  // then gets an empty Reply. A caller that indexes the samples has to check their size first.
  EXPECT_TRUE(frame && frame->tag == ext::CHANGED_BLOCK) << (frame ? frame->payload : "no frame");
  auto reply = reply_of(frame ? frame->payload : "");
  EXPECT_TRUE(reply && reply->cookie == cookie);
  return reply.value_or(Reply{});
}

// Asking for the list also makes the helper hand the parent's waiting values to the controller, so
// the values and texts returned already include the points of earlier blocks.
std::vector<Parameter> listed(HelperClient& client) {
  const auto frame = client.request(ext::PARAMETERS);
  EXPECT_TRUE(frame && frame->tag == ext::PARAMETERS) << (frame ? frame->payload : "no frame");
  auto list = proto::parameters_of(frame ? frame->payload : "");
  EXPECT_TRUE(list) << (frame ? frame->payload : "");
  return list.value_or(std::vector<Parameter>{});
}

// Returns the first of the two parts of a state. The request has an effect of its own: values the
// parent gave in blocks reach the controller before the state is taken, so a test that checks the
// log for such calls must mind where it calls this.
std::string state_part(HelperClient& client) {
  const auto frame = client.request(tag::STATE);
  EXPECT_TRUE(frame && frame->tag == tag::STATE);
  const auto parts = decode_state(frame ? frame->payload : "");
  EXPECT_TRUE(parts && parts->second.empty()) << "a single controller has no part of its own";
  return parts ? parts->first : "";
}

// The fixture's state: its component bytes, then the controller's and the processor's values.
std::string params_state(std::string_view controller, std::string_view processor) {
  // Controller and processor values stand side by side in one string, so a single comparison shows
  // whether a value reached both sides or just one.
  return std::string(fixture::effect::COMPONENT_STATE) + "|controller " + std::string(controller) + "|processor " +
         std::string(processor);
}
constexpr const char* DEFAULTS = "10=0.5 11=0.5 12=0.25 13=0 14=0";

// Sets value to the default, as in a freshly loaded effect, and leaves the flags as Parameter
// initialises them. fresh_params turns on those that apply.
Parameter parameter(std::uint32_t id, std::string title, std::string short_title, std::string units,
                    std::int32_t steps, double default_value, std::string text, std::int32_t unit) {
  Parameter p;
  p.id = id;
  p.title = std::move(title);
  p.short_title = std::move(short_title);
  p.units = std::move(units);
  p.steps = steps;
  p.default_value = default_value;
  p.value = default_value;
  p.text = std::move(text);
  p.unit = unit;
  return p;
}

// What the fixture's controller describes, at its defaults.
std::vector<Parameter> fresh_params() {
  // The expected strings are UTF-8, so the two non-ASCII letters of this title take two bytes
  // each.
  Parameter size = parameter(params::SIZE, "Größe", "Gr", "%", 0, 0.5, "50 %", 0);
  size.can_automate = true;
  // Two steps make three entries at 0, 0.5 and 1. The tests see them as Soft, Hard and Wild, so
  // the default 0.5 reads as Hard.
  Parameter mode = parameter(params::MODE, "Mode \xF0\x9F\x8E\x9B", "Mode", "", 2, 0.5, "Hard", 1);
  mode.can_automate = mode.is_list = true;
  // Its controller writes no text: the list still has it, with an empty text.
  Parameter tilt = parameter(params::TILT, std::string("Tilt ") + REPLACEMENT + "!", "Tlt", "dB", 0, 0.25, "", 1);
  tilt.can_automate = tilt.wraps = tilt.hidden = true;
  // 127 characters and one replaced unit fill all 128 UTF-16 units of a VST 3 String128. No room
  // is left for a NUL, so this title comes out right only if reading stops at the end of the
  // array.
  Parameter bypass = parameter(params::BYPASS, std::string(127, '=') + REPLACEMENT, "Byp", "", 1, 0, "0 %", 0);
  bypass.can_automate = bypass.bypass = true;
  // Seven steps give eight programs, with normalized values a seventh apart.
  Parameter program = parameter(params::PROGRAM, "Program", "Prg", "", 7, 0, "0 %", 2);
  program.program_change = true;
  Parameter level = parameter(METER_ID, "Level", "Lvl", "", 0, 0, "0 %", 0);
  level.read_only = true;
  // The order counts: the list is compared index by index, and a later test takes entries 0, 1 and
  // 2 as SIZE, MODE and TILT.
  return {size, mode, tilt, bypass, program, level};
}

// The list is checked twice, first as raw text for its line structure and encoding, then as parsed
// parameters against fresh_params.
TEST(RunParameters, TheListDescribesEveryParameterAsValidUtf8AndClassesWithoutAnyListNone) {
  {
    Hosted hosted("Params");
    hosted.ready();
    const auto frame = hosted.client().request(ext::PARAMETERS);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->tag, ext::PARAMETERS) << frame->payload;
    // One line per parameter, each ending in a line feed; the pair is one 4-byte character, not escaped.
    EXPECT_EQ(std::count(frame->payload.begin(), frame->payload.end(), '\n'), 6);
    // Together with the count of six, this shows that no unterminated line follows the last line
    // feed.
    EXPECT_TRUE(frame->payload.ends_with("\n"));
    // The raw bytes are searched because an escaped surrogate pair is the same character in JSON,
    // so the parsed title could not tell the two spellings apart.
    EXPECT_NE(frame->payload.find("\"title\":\"Mode \xF0\x9F\x8E\x9B\""), std::string::npos) << frame->payload;
    const auto list = proto::parameters_of(frame->payload);
    ASSERT_TRUE(list) << frame->payload;
    const std::vector<Parameter> expected = fresh_params();
    // The size is asserted first, because the loop below indexes the received list by the expected
    // length.
    ASSERT_EQ(list->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ((*list)[i], expected[i]) << "parameter " << i;
    hosted.expect_clean_end();
  }
  // No controller, and a controller without parameters: an empty list.
  for (const char* name : {"Gain", "Single"}) {
    SCOPED_TRACE(name);
    Hosted hosted(name);
    hosted.ready();
    EXPECT_EQ(hosted.client().request(ext::PARAMETERS), (Frame{ext::PARAMETERS, ""}));
    hosted.expect_clean_end();
  }
}

TEST(RunParameters, TextsAndValuesConvertBothWaysAndWhatCannotBeAskedNeverReachesTheController) {
  // Four bytes in UTF-8 but two units in UTF-16. With 122 zeros and "1 %" the text has 2 + 122 + 3
  // = 127 units and reaches the controller. With 123 zeros it has 128 and is refused beforehand.
  const std::string emoji = "\xF0\x9F\x8E\x9B";  // two UTF-16 units
  const struct {
    const char* what;
    std::uint8_t tag;
    std::string payload;
    Frame reply;
    // True when the controller has to be called exactly once. The refusals marked false must come
    // from the helper's own checks, before the plug-in is asked anything.
    bool asks_controller;
  } cases[] = {
      {"a percentage", ext::TEXT_OF_VALUE, text_request(params::SIZE, 0.25), text_frame("25 %"), true},
      {"the lowest value", ext::TEXT_OF_VALUE, text_request(params::SIZE, 0.0), text_frame("0 %"), true},
      {"the highest value", ext::TEXT_OF_VALUE, text_request(params::SIZE, 1.0), text_frame("100 %"), true},
      {"a list entry", ext::TEXT_OF_VALUE, text_request(params::MODE, 1.0), text_frame("Wild"), true},
      {"a refused text", ext::TEXT_OF_VALUE, text_request(params::TILT, 0.5),
       error_frame("it can't write that value as text"), true},
      {"an unknown id", ext::TEXT_OF_VALUE, text_request(99, 0.5), error_frame("no parameter has that id"), false},
      {"a value above 1", ext::TEXT_OF_VALUE, text_request(params::SIZE, 1.5),
       error_frame("the value is outside 0 to 1"), false},
      {"a value below 0", ext::TEXT_OF_VALUE, text_request(params::SIZE, -0.001),
       error_frame("the value is outside 0 to 1"), false},
      {"a NaN", ext::TEXT_OF_VALUE, text_request(params::SIZE, std::numeric_limits<double>::quiet_NaN()),
       error_frame("the value is outside 0 to 1"), false},
      {"a short request", ext::TEXT_OF_VALUE, le32(params::SIZE) + "1234567",
       error_frame("not a value to write as text"), false},
      {"a long request", ext::TEXT_OF_VALUE, text_request(params::SIZE, 0.5) + "x",
       error_frame("not a value to write as text"), false},

      {"a percentage back", ext::VALUE_OF_TEXT, value_request(params::SIZE, "25 %"), value_frame(0.25), true},
      {"a list entry back", ext::VALUE_OF_TEXT, value_request(params::MODE, "Wild"), value_frame(1.0), true},
      {"a text it can't read", ext::VALUE_OF_TEXT, value_request(params::MODE, "Loud"),
       error_frame("it can't read that text as a value"), true},
      {"a parameter that reads none", ext::VALUE_OF_TEXT, value_request(params::TILT, "0 %"),
       error_frame("it can't read that text as a value"), true},
      {"a text read as more than 1", ext::VALUE_OF_TEXT, value_request(params::SIZE, "150 %"),
       error_frame("it read that text as a value outside 0 to 1"), true},
      {"an unknown id back", ext::VALUE_OF_TEXT, value_request(99, "25 %"), error_frame("no parameter has that id"),
       false},
      {"127 units, the most that fit with a NUL", ext::VALUE_OF_TEXT,
       value_request(params::SIZE, std::string(124, '0') + "1 %"), value_frame(0.01), true},
      {"128 units", ext::VALUE_OF_TEXT, value_request(params::SIZE, std::string(125, '0') + "1 %"),
       error_frame("that text is too long"), false},
      // Counted in UTF-16 units, not bytes; a pair is two.
      {"127 units in 128 bytes", ext::VALUE_OF_TEXT, value_request(params::SIZE, "é" + std::string(123, '0') + "1 %"),
       error_frame("it can't read that text as a value"), true},
      {"127 units with a pair", ext::VALUE_OF_TEXT, value_request(params::SIZE, emoji + std::string(122, '0') + "1 %"),
       error_frame("it can't read that text as a value"), true},
      {"128 units with a pair", ext::VALUE_OF_TEXT, value_request(params::SIZE, emoji + std::string(123, '0') + "1 %"),
       error_frame("that text is too long"), false},
      {"no id", ext::VALUE_OF_TEXT, "abc", error_frame("not a text to read as a value"), false},
  };
  // One helper answers all the cases, so a refused request must also leave the stream where the
  // next request starts.
  Hosted hosted("Params");
  hosted.ready();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so the count below covers the calls of this request alone.
    hosted.log().clear();
    EXPECT_EQ(hosted.client().request(c.tag, c.payload), c.reply);
    // The prefix covers both directions, text from value and value from text.
    EXPECT_EQ(hosted.log().lines_starting("component getParam").size(), c.asks_controller ? 1u : 0u);
  }
  hosted.expect_clean_end();
}

// A block longer than the maximum is processed in pieces, and each point must land in the piece
// that holds its sample, with its offset counted from that piece's start. With pieces of 16, a
// point at 63 arrives in the fourth piece at offset 15.
TEST(RunParameters, PointsReachTheirPieceAsOneQueuePerIdAtOffsetsWithinItAndLinesCrossPieceEdges) {
  const struct {
    const char* what;
    std::uint32_t max_block;
    std::vector<float> left;
    std::vector<P> points;
    // Each entry reads id:offset@value, with commas between the points of an id, semicolons
    // between ids, and null for a piece without points. In the last case the line from 0 at sample
    // 0 to 0.78 at 39 rises 0.02 a sample, so the first piece ends on 0.3 at 15, and the second
    // starts on 0.32 at 16 and ends on 0.62 at 31.
    std::vector<std::string> processed;  // the fixture's log line of each piece
    // The falling ramp of 64 has its last peak at sample 48, where the fourth piece starts. The
    // rising ramp of 40 has it at 39, the very last sample.
    double level;                        // the meter's last value: the last piece's left peak
  } cases[] = {
      {"one piece: the first sample, mid-block, equal offsets and the last sample",
       512,
       {0.5f, -0.75f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.125f},
       {{params::SIZE, 0, 0.1}, {params::MODE, 3, 0.5}, {params::SIZE, 4, 0.2}, {params::SIZE, 4, 0.25},
        {params::TILT, 7, 1.0}, {params::SIZE, 7, 0.3}},
       {"component process n=8 changes=10:0@0.1,4@0.2,4@0.25,7@0.3;11:3@0.5;12:7@1"},
       0.75},
      {"pieces of 16, one of them without points",
       16,
       ramp(64, 0.64f, -0.01f),
       {{params::SIZE, 0, 0.1}, {params::SIZE, 15, 0.2}, {params::SIZE, 16, 0.3}, {params::MODE, 63, 1.0}},
       {"component process n=16 changes=10:0@0.1,15@0.2", "component process n=16 changes=10:0@0.3",
        "component process n=16 changes=null", "component process n=16 changes=11:15@1"},
       static_cast<double>(0.64f - 0.01f * 48.0f)},
      {"a line across three pieces, the last shorter: points on it at every piece's edges",
       16,
       ramp(40, 0.0f, 0.001f),
       {{params::BYPASS, 20, 1.0}, {params::PROGRAM, 0, 0.0}, {params::PROGRAM, 39, 0.78}},
       {"component process n=16 changes=14:0@0,15@0.3", "component process n=16 changes=13:4@1;14:0@0.32,15@0.62",
        "component process n=8 changes=14:0@0.64,7@0.78"},
       static_cast<double>(0.0f + 0.001f * 39.0f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The maximum block is fixed when the helper starts, so each case needs a new one, which also
    // gives it an empty log.
    Hosted hosted("Params", c.max_block);
    hosted.ready();
    // The right channel runs differently from the left, so swapped or repeated channels would
    // show.
    const std::vector<float> right = ramp(c.left.size(), -2.0f, 0.5f);
    const Reply reply = changed_block(hosted.client(), 31, c.left, right, c.points);
    ASSERT_EQ(reply.left.size(), c.left.size());
    ASSERT_EQ(reply.right.size(), c.left.size());
    for (std::size_t i = 0; i < c.left.size(); ++i) {
      // Exact equality is right here: the expected value comes from the same single float
      // operation as the fixture's doubling.
      EXPECT_EQ(reply.left[i], 2.0f * c.left[i]) << i;
      EXPECT_EQ(reply.right[i], right[i] - 1.0f) << i;
    }
    // The meter reports 0.125 and then the piece's peak; the reply has the block's last value.
    EXPECT_EQ(reply.outputs, (std::vector<proto::OutputValue>{{METER_ID, c.level}}));
    EXPECT_EQ(hosted.log().lines_starting("component process"), c.processed);
    hosted.expect_clean_end();
  }
}

// One bad point must refuse the whole request before any piece is processed. The cases with good
// in front would show a helper that applied points while still checking the list.
TEST(RunParameters, ABadPointListIsRefusedWholeAndNothingIsProcessed) {
  const std::vector<float> eight(8, 0.5f);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Every payload built this way has cookie 3 and 8 samples a side, so the valid offsets are 0 to
  // 7 and 8 is the first one refused.
  const auto with = [&](std::vector<P> points) { return changed_payload(3, eight, eight, points); };
  const P good{params::SIZE, 0, 0.5};
  // The payload with its count word (after the cookie, n and 8 + 8 samples) replaced.
  const auto recount = [](std::string payload, std::uint32_t count) { return payload.replace(72, 4, le32(count)); };
  // Bad points each get an error naming the problem, while a payload whose length does not fit its
  // counts is no block at all. For a sample count of 0xFFFFFFFF, 12 + 8n would wrap to 4 in 32
  // bits, less than the 12 bytes sent, so the length has to be worked out in a wider type.
  const struct {
    const char* what;
    std::string payload;
    std::string error;
  } cases[] = {
      {"an unknown id", with({good, {99, 1, 0.5}}), "a change names no parameter of this effect"},
      {"an offset of n", with({good, {params::MODE, 8, 0.5}}), "a change falls outside the block"},
      {"the largest offset", with({good, {params::MODE, 0xFFFFFFFF, 0.5}}), "a change falls outside the block"},
      {"a point in an empty block", changed_payload(3, {}, {}, {good}), "a change falls outside the block"},
      {"a value below 0", with({good, {params::MODE, 1, -0.001}}), "a change's value is outside 0 to 1"},
      {"a value above 1", with({good, {params::MODE, 1, 1.001}}), "a change's value is outside 0 to 1"},
      {"a NaN", with({good, {params::MODE, 1, nan}}), "a change's value is outside 0 to 1"},
      {"an infinity", with({good, {params::MODE, 1, std::numeric_limits<double>::infinity()}}),
       "a change's value is outside 0 to 1"},
      {"an id going back", with({{params::SIZE, 5, 0.5}, {params::SIZE, 2, 0.5}}),
       "a parameter's changes are out of order"},
      {"an id going back between others",
       with({{params::SIZE, 5, 0.5}, {params::MODE, 1, 0.5}, {params::MODE, 6, 0.5}, {params::SIZE, 4, 0.5}}),
       "a parameter's changes are out of order"},
      {"a count above the points", recount(with({good}), 2), "not a block with changes"},
      {"a count below the points", recount(with({good, good}), 1), "not a block with changes"},
      {"a point cut short", with({good}).substr(0, with({good}).size() - 1), "not a block with changes"},
      {"no count", le32(3) + le32(0), "not a block with changes"},
      {"more samples than sent", le32(3) + le32(1000) + le32(0), "not a block with changes"},
      {"a sample count that overflows", le32(3) + le32(0xFFFFFFFF) + le32(0), "not a block with changes"},
  };
  Hosted hosted("Params");
  hosted.ready();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(hosted.client().request(ext::CHANGED_BLOCK, c.payload), error_frame(c.error));
  }
  EXPECT_EQ(hosted.log().lines_starting("component process"), std::vector<std::string>{});
  // No point of a refused block reached either side, and the stream is still in step.
  EXPECT_EQ(state_part(hosted.client()), params_state(DEFAULTS, DEFAULTS));
  // Checked after the state was fetched, since that is when waiting values are delivered. Before
  // it, an empty log would prove nothing.
  EXPECT_EQ(hosted.log().lines_starting("component setParamNormalized"), std::vector<std::string>{});
  // A good block without points follows. Its single log line with null changes shows that no point
  // of the refused requests was kept for later.
  const Reply reply = changed_block(hosted.client(), 4, {1.0f}, {1.0f}, {});
  EXPECT_EQ(reply.left, std::vector<float>{2.0f});
  EXPECT_EQ(hosted.log().lines_starting("component process"),
            std::vector<std::string>{"component process n=1 changes=null"});
  hosted.expect_clean_end();
}

// An effect without parameters has no valid id, so even id 0 is refused. The request form itself
// still works, and Meter's reply carries an output value, here 0.5 for the left peak of 0.5 and
// 0.25.
TEST(RunParameters, WithoutParametersAnyPointIsRefusedAndABlockWithoutPointsIsProcessed) {
  const struct {
    const char* name;
    std::vector<proto::OutputValue> outputs;
  } cases[] = {{"Gain", {}}, {"Meter", {{METER_ID, 0.5}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Hosted hosted(c.name);
    hosted.ready();
    EXPECT_EQ(hosted.client().request(ext::CHANGED_BLOCK, changed_payload(1, {0.5f}, {0.0f}, {{0, 0, 0.5}})),
              error_frame("a change names no parameter of this effect"));
    const Reply reply = changed_block(hosted.client(), 2, {0.5f, 0.25f}, {0.0f, 1.0f}, {});
    EXPECT_EQ(reply.left, (std::vector<float>{1.0f, 0.5f}));
    EXPECT_EQ(reply.right, (std::vector<float>{-1.0f, 0.0f}));
    EXPECT_EQ(reply.outputs, c.outputs);
    // Just one line although two requests were sent: the refused one never got to the processor.
    EXPECT_EQ(hosted.log().lines_starting("component process"),
              std::vector<std::string>{"component process n=2 changes=null"});
    hosted.expect_clean_end();
  }
}

// Points go to the processor with their block, while the controller gets them later, merged to one
// value per id.
TEST(RunParameters, TheParentsValuesReachTheControllerOnTheMainThreadBeforeAStateOrAListAndNoNotice) {
  Hosted hosted("Params");
  hosted.ready();
  HelperClient& client = hosted.client();
  const std::vector<float> eight(8, 0.0f);
  // SIZE changes twice within this block, and MODE here and again in the next. The later value has
  // to win in both cases: 0.75 for SIZE and 0 for MODE.
  changed_block(client, 1, eight, eight, {{params::SIZE, 0, 0.1}, {params::MODE, 2, 1.0}, {params::SIZE, 5, 0.75}});
  changed_block(client, 2, eight, eight, {{params::TILT, 3, 0.5}, {params::MODE, 7, 0.0}});
  // Nothing in between but the replies asked for: a notice would have come before the state.
  const std::string values = "10=0.75 11=0 12=0.5 13=0 14=0";
  EXPECT_EQ(state_part(client), params_state(values, values));
  // Each id once, with its last value, all before the state was taken.
  std::vector<std::string> order;
  for (const std::string& line : hosted.log().lines()) {
    if (line.starts_with("component setParamNormalized") || line.starts_with("component getState")) {
      order.push_back(line);
    }
  }
  // Asserted because back() on an empty vector is undefined.
  ASSERT_FALSE(order.empty());
  // The state call comes last, so every value was set before the controller or the processor was
  // asked for its state.
  EXPECT_EQ(order.back(), "component getState");
  order.pop_back();
  // The order among the ids is left open, so the lines are sorted before comparing.
  std::sort(order.begin(), order.end());
  EXPECT_EQ(order, (std::vector<std::string>{"component setParamNormalized 10 0.75 main",
                                             "component setParamNormalized 11 0 main",
                                             "component setParamNormalized 12 0.5 main"}));

  // Delivered once: a second state gives nothing again. A list comes after the next values.
  hosted.log().clear();
  EXPECT_EQ(state_part(client), params_state(values, values));
  EXPECT_EQ(hosted.log().lines_starting("component setParamNormalized"), std::vector<std::string>{});
  changed_block(client, 3, eight, eight, {{params::SIZE, 4, 0.3}});
  const std::vector<Parameter> list = listed(client);
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[0].value, 0.3);
  EXPECT_EQ(list[0].text, "30 %");
  EXPECT_EQ(list[1].value, 0.0);
  EXPECT_EQ(list[1].text, "Soft");
  EXPECT_EQ(list[2].value, 0.5);
  // The value reached the controller before the list asked it for the value's text.
  const auto lines = hosted.log().lines();
  // Gives the position of the first matching line, or the number of lines if there is none.
  const auto at = [&lines](std::string_view line) {
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  const auto set = at("component setParamNormalized 10 0.3 main");
  const auto text = at("component getParamStringByValue 10 0.3");
  // If the set call were missing, its position would be the number of lines and this would fail.
  // The next check does the same for the text call, so the two together prove that both happened,
  // in this order.
  EXPECT_LT(set, text);
  EXPECT_LT(text, std::ssize(lines));
  // The very next frame answers this request, so the parent's own values caused no notice.
  EXPECT_EQ(client.request(0), error_frame("an unknown request"));
  hosted.expect_clean_end();
}

// The values of the first block are still waiting for the controller when the state is restored.
// Delivered afterwards, they would put SIZE back to 0.9 and MODE to 1 over the restored 0.2 and
// 0.5.
TEST(RunParameters, ARestoredStateIsNotUndoneByValuesTheParentGaveBeforeIt) {
  Hosted hosted("Params");
  hosted.ready();
  HelperClient& client = hosted.client();
  const std::vector<float> one{0.0f};
  changed_block(client, 1, one, one, {{params::SIZE, 0, 0.9}, {params::MODE, 0, 1.0}});
  const std::string saved = "10=0.2 11=0.5 12=0.25 13=1 14=0";
  // The controller section of this state holds the defaults and the processor section the saved
  // values. That the controller shows the saved ones afterwards means it took them from the
  // processor's section.
  EXPECT_EQ(client.request(tag::SET_STATE, state_payload(params_state(DEFAULTS, saved), "")), done_frame());
  // Both sides now hold the restored values, before and after the next block.
  EXPECT_EQ(state_part(client), params_state(saved, saved));
  // A block without points gives any leftover value one more chance to come through before the
  // list and the state are read again.
  changed_block(client, 2, one, one, {});
  EXPECT_EQ(listed(client)[0].value, 0.2);
  EXPECT_EQ(state_part(client), params_state(saved, saved));
  hosted.expect_clean_end();
}

TEST(RunParameters, APlainBlockStaysAsItWasAndPointsDoNotOutliveTheirBlock) {
  Hosted hosted("Params");
  hosted.ready();
  HelperClient& client = hosted.client();
  // The point lies on the last sample, so the block ends with SIZE at 0.9 and the plain block
  // after it has to start without any queued change.
  changed_block(client, 1, {0.0f, 0.0f}, {0.0f, 0.0f}, {{params::SIZE, 1, 0.9}});
  // The plain reply: cookie and samples only, no count and no output values after them.
  EXPECT_EQ(client.request(tag::BLOCK, block_payload(5, {0.5f, 0.25f}, {1.0f, 2.0f})),
            (Frame{tag::BLOCK, block_payload(5, {1.0f, 0.5f}, {0.0f, 1.0f})}));
  EXPECT_EQ(hosted.log().lines_starting("component process"),
            (std::vector<std::string>{"component process n=2 changes=10:1@0.9", "component process n=2 changes=null"}));
  // The point is gone but its value stays: both sides keep SIZE at 0.9 after a block with no
  // changes.
  EXPECT_EQ(state_part(client), params_state("10=0.9 11=0.5 12=0.25 13=0 14=0", "10=0.9 11=0.5 12=0.25 13=0 14=0"));
  hosted.expect_clean_end();
}

}  // namespace
