// The dispatcher and the number rules of run.

#include "helper/dispatcher.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace helper = tidewell_vsthost::helper;

namespace {

using Args = std::vector<std::string>;

// Follows command-line words to the handler they select. Numbers are parsed strictly first and
// clamped second: malformed or too wide text gives no value, while a readable number outside the
// limits is moved to the nearest one, 8000 to 192000 for the rate and 16 to 8192 for the block. In
// dispatch, a number that cannot be parsed leads to the usage line and status 2, like an unknown
// command or a missing argument. A Recorder stands in for the real commands, so the tests see
// which handler ran and with what values.
TEST(ParseRunNumbers, ParsesBothThenClamps) {
  struct Case {
    const char* rate;
    const char* max_block;
    std::optional<helper::RunNumbers> expected;
  };
  // One leading plus and leading zeros are accepted; a minus, a second sign, spaces, fractions,
  // exponents and hex prefixes are not. The type's width decides between clamping and refusal: a
  // rate of 4294967295 becomes 192000, but 4294967296 gives no value.
  const Case cases[] = {
      {"48000", "512", helper::RunNumbers{48000, 512}},
      {"+48000", "512", helper::RunNumbers{48000, 512}},
      {"48000", "+512", helper::RunNumbers{48000, 512}},
      {"00048000", "000512", helper::RunNumbers{48000, 512}},
      {"-1", "512", std::nullopt},
      {"+", "512", std::nullopt},
      {"-", "512", std::nullopt},
      {"++1", "512", std::nullopt},
      {"+-1", "512", std::nullopt},
      {"4294967296", "512", std::nullopt},
      {"48000", "", std::nullopt},
      {"", "512", std::nullopt},
      {"", "", std::nullopt},
      {"0", "0", helper::RunNumbers{8000, 16}},
      {"7999", "15", helper::RunNumbers{8000, 16}},
      {"8000", "16", helper::RunNumbers{8000, 16}},
      {"192000", "8192", helper::RunNumbers{192000, 8192}},
      {"192001", "8193", helper::RunNumbers{192000, 8192}},
      {"999999", "99999", helper::RunNumbers{192000, 8192}},
      {"4294967295", "18446744073709551615", helper::RunNumbers{192000, 8192}},
      // The max block is 64 bits wide, the rate only 32.
      {"48000", "4294967296", helper::RunNumbers{48000, 8192}},
      {"48000", "18446744073709551616", std::nullopt},
      {"48000", "99999999999999999999999", std::nullopt},
      {" 1", "512", std::nullopt},
      {"1 ", "512", std::nullopt},
      {"48000", " 512", std::nullopt},
      {"1.0", "512", std::nullopt},
      {"48000", "1.0", std::nullopt},
      {"1e5", "512", std::nullopt},
      {"0x10", "512", std::nullopt},
      {"48000", "512\n", std::nullopt},
      {"\xd9\xa1", "512", std::nullopt},  // a non-ASCII digit (ARABIC-INDIC ONE)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.rate << "\" \"" << c.max_block << '"');
    // The result is all or nothing: one bad number discards the good one too.
    EXPECT_EQ(helper::parse_run_numbers(c.rate, c.max_block), c.expected);
  }
}

// Tests each type at its largest value and one above it. No run limits apply at this level, so
// "+0" stays 0, where the rate parser would raise it to 8000.
TEST(ParseNumber, HonoursTheWidthOfItsType) {
  EXPECT_EQ(helper::parse_number<std::uint32_t>("4294967295"), std::optional<std::uint32_t>(4294967295u));
  EXPECT_EQ(helper::parse_number<std::uint32_t>("4294967296"), std::nullopt);
  EXPECT_EQ(helper::parse_number<std::uint64_t>("4294967296"), std::optional<std::uint64_t>(4294967296u));
  EXPECT_EQ(helper::parse_number<std::uint64_t>("18446744073709551615"),
            std::optional<std::uint64_t>(18446744073709551615u));
  EXPECT_EQ(helper::parse_number<std::uint64_t>("18446744073709551616"), std::nullopt);
  EXPECT_EQ(helper::parse_number<std::uint32_t>("+0"), std::optional<std::uint32_t>(0u));
}

// What the recording handlers saw: one line per call.
struct Recorder {
  // Kept in call order, so an extra or repeated call shows up as well as a wrong one.
  std::vector<std::string> calls;

  // The handlers capture this, so the Recorder must outlive the Commands it returns. Their results
  // 40, 41 and 42 differ from each other and from the usage status 2, so a status alone tells
  // which path was taken.
  helper::Commands commands() {
    return helper::Commands{
        .scan = [this](const std::string& bundle) {
          calls.push_back("scan " + bundle);
          return 40;
        },
        .run = [this](const std::string& bundle, const std::string& class_id, std::uint32_t rate,
                      std::size_t max_block) {
          // Records the numbers as received, after parsing and clamping, so "+48000" appears as
          // 48000 and "999999" as 192000.
          calls.push_back("run " + bundle + " " + class_id + " " + std::to_string(rate) + " " +
                          std::to_string(max_block));
          return 41;
        },
        .probe = [this](helper::ProbeKind kind, const std::string& target) {
          const char* name = kind == helper::ProbeKind::net     ? "net"
                             : kind == helper::ProbeKind::write ? "write"
                                                                : "read";
          calls.push_back(std::string("probe ") + name + " " + target);
          return 42;
        },
        .usage = [this] { calls.push_back("usage"); },
    };
  }
};

TEST(Dispatch, PicksTheCommandOrTheUsageLine) {
  struct Case {
    Args args;
    int status;
    std::string call;
  };
  // Command words must match exactly, so "Scan" and "scan " both end in usage. Surplus arguments
  // are ignored. Bundle and class id are passed on unchecked: an empty bundle and "not a cid"
  // still reach their handlers.
  const Case cases[] = {
      {{}, 2, "usage"},
      {{"Scan", "b"}, 2, "usage"},
      {{"RUN", "b", "c", "48000", "512"}, 2, "usage"},
      {{"help"}, 2, "usage"},
      {{""}, 2, "usage"},
      {{"scan "}, 2, "usage"},
      {{"scan"}, 2, "usage"},
      {{"probe", "net"}, 2, "usage"},
      {{"probe"}, 2, "usage"},
      {{"run", "b", "c", "48000"}, 2, "usage"},
      {{"run", "b", "c", "-1", "512"}, 2, "usage"},
      {{"run", "b", "c", "+", "512"}, 2, "usage"},
      {{"run", "b", "c", "4294967296", "512"}, 2, "usage"},
      {{"run", "b", "c", "48000", ""}, 2, "usage"},
      {{"probe", "copy", "x"}, 2, "usage"},
      {{"probe", "Net", "127.0.0.1:1"}, 2, "usage"},
      {{"scan", "b"}, 40, "scan b"},
      {{"scan", "b", "extra"}, 40, "scan b"},
      {{"scan", ""}, 40, "scan "},
      {{"run", "b", "c", "+48000", "512"}, 41, "run b c 48000 512"},
      {{"run", "b", "c", "0", "0"}, 41, "run b c 8000 16"},
      {{"run", "b", "c", "999999", "99999"}, 41, "run b c 192000 8192"},
      {{"run", "b", "c", "4294967295", "18446744073709551615"}, 41, "run b c 192000 8192"},
      {{"run", "b", "not a cid", "44100", "64", "extra"}, 41, "run b not a cid 44100 64"},
      {{"probe", "net", "127.0.0.1:1"}, 42, "probe net 127.0.0.1:1"},
      {{"probe", "write", "/p", "extra"}, 42, "probe write /p"},
      {{"probe", "read", "/p"}, 42, "probe read /p"},
  };
  for (const Case& c : cases) {
    std::string joined;
    // The brackets make an empty argument visible in a failure: one empty word prints as [], no
    // words as nothing.
    for (const auto& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    // A new Recorder for each case keeps calls from earlier rows out of the comparison.
    Recorder recorder;
    EXPECT_EQ(helper::dispatch(c.args, recorder.commands()), c.status);
    // Comparing the whole list proves that exactly one handler ran, and ran once.
    EXPECT_EQ(recorder.calls, std::vector<std::string>{c.call});
  }
}

}  // namespace
