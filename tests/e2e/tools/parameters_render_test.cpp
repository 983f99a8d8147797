// tidewell render --param and --automation with the example effect: a value set by title, by id or
// normalized renders exactly as a preset holding it does, on top of --state too; an automation ramp
// is followed at every sample whatever the block size, in a batch as well; and bad values and bad
// automation files are refused, naming the argument or the file and line, with nothing written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "e2e/tools/example.hpp"
#include "e2e/tools/sound.hpp"

namespace {

using namespace tools_test;
using test_support::TempDir;
using testing::HasSubstr;
namespace fs = std::filesystem;

// The example's Gain: normalized 0…1 is -60…+12 dB.
double gain_factor(double normalized) { return std::pow(10.0, (-60.0 + 72.0 * normalized) / 20.0); }
constexpr double ZERO_DB = 60.0 / 72.0;

std::vector<std::string> render_args(const std::string& in, const std::string& out, std::vector<std::string> more) {
  std::vector<std::string> args{"render", in, out, "--plugin", example_bundle(), "--class", "Tidewell Gain"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::size_t files_in(const TempDir& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
}

// Where the samples of `out` are not within a relative 1e-6 of `expected` (frame by frame, both
// channels): the first few, and how many.
std::string mismatches(const Sound& out, const std::vector<float>& expected) {
  std::string found;
  std::size_t count = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const double want = expected[i];
    if (std::fabs(out.samples[i] - want) <= 1e-6 * std::fabs(want) + 1e-12) continue;
    if (++count <= 5) found += " [" + std::to_string(i) + "] " + std::to_string(out.samples[i]) + " vs " + std::to_string(want);
  }
  return count == 0 ? "" : std::to_string(count) + " samples off:" + found;
}

TEST(RenderParam, SetsAValueExactlyAsAPresetHoldingItDoes) {
  const TempDir dir;
  const Sound in = signal(2, 48000, 9000);
  write_sound(dir / "in.wav", in);
  // The reference: a bare state at Gain -6 dB (0.75), pan in the centre.
  const std::string minus6 = write_file(dir, "minus6.state", example_state(0.75, 0.5));
  auto exit = tidewell(render_args(dir / "in.wav", dir / "preset.wav", {"--state", minus6, "--block", "512"}));
  ASSERT_EQ(exit.status, 0) << exit.err;
  const Sound reference = read_sound(dir / "preset.wav");
  ASSERT_NE(reference, in) << "the preset changed nothing";

  const std::vector<std::vector<std::string>> ways{
      {"--param", "Gain=-6 dB"},
      {"--param", "Gain=0.75n"},
      {"--param", "gain = -6"},                   // any letter case, blanks around, a bare number
      {"--param", "#0=-6.0 dB"},                  // by id
      {"--param", "Gain=+12 dB", "--param", "Gain=-6 dB"},  // the last of a parameter counts
      {"--param", "Pan=L40", "--param", "Gain=-6 dB", "--param", "Pan=C"},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(testing::PrintToString(way));
    auto args = way;
    args.insert(args.end(), {"--block", "512"});
    exit = tidewell(render_args(dir / "in.wav", dir / "param.wav", args));
    ASSERT_EQ(exit.status, 0) << exit.err;
    EXPECT_EQ(read_sound(dir / "param.wav"), reference);
  }

  // On top of a preset: the preset's pan stays, --param's gain replaces its gain.
  const std::string loud_left = write_file(dir, "loud-left.state", example_state(ZERO_DB, 0.3));
  const std::string quiet_left = write_file(dir, "quiet-left.state", example_state(0.75, 0.3));
  exit = tidewell(render_args(dir / "in.wav", dir / "both.wav", {"--state", loud_left, "--param", "Gain=-6 dB"}));
  ASSERT_EQ(exit.status, 0) << exit.err;
  exit = tidewell(render_args(dir / "in.wav", dir / "quiet-left.wav", {"--state", quiet_left}));
  ASSERT_EQ(exit.status, 0) << exit.err;
  EXPECT_EQ(read_sound(dir / "both.wav"), read_sound(dir / "quiet-left.wav"));
  EXPECT_NE(read_sound(dir / "both.wav"), reference) << "the preset's pan was lost";

  // In a batch every file gets it from its start.
  write_sound(dir / "again.wav", in);
  exit = tidewell({"render", "--batch", dir / "in.wav", dir / "again.wav", "--out", dir / "batch", "--plugin",
                   example_bundle(), "--class", "Tidewell Gain", "--param", "Gain=0.75n", "--block", "512", "-q"});
  ASSERT_EQ(exit.status, 0) << exit.err << exit.out;
  EXPECT_EQ(read_sound(dir / "batch/in.wav"), reference);
  EXPECT_EQ(read_sound(dir / "batch/again.wav"), reference);
}

TEST(RenderAutomation, ARampIsFollowedAtEverySampleWhateverTheBlockSize) {
  const TempDir dir;
  constexpr int RATE = 48000;
  constexpr std::size_t FRAMES = 12000;
  const Sound in = signal(2, RATE, FRAMES);
  write_sound(dir / "in.wav", in);

  // Over the whole file: 0 dB at the first sample down to -60 dB at the last.
  char last[32];
  std::snprintf(last, sizeof last, "%.9f", static_cast<double>(FRAMES - 1) / RATE);
  const std::string whole = write_file(dir, "whole.txt", "# down\n0, Gain, 0 dB\n" + std::string(last) + ", gain, -60 dB\n");
  std::vector<float> down(in.samples.size());
  for (std::size_t i = 0; i < FRAMES; ++i) {
    const double factor = gain_factor(ZERO_DB * (1.0 - static_cast<double>(i) / (FRAMES - 1)));
    down[2 * i] = static_cast<float>(in.samples[2 * i] * factor);
    down[2 * i + 1] = static_cast<float>(in.samples[2 * i + 1] * factor);
  }

  // Held before 0.05 s (sample 2400) at +12 dB, ramping to -30 dB at 0.15 s (sample 7200) and held
  // there; the start value --param gives Gain yields to the file's, Pan's (L40: right × 0.6) stays.
  const std::string middle =
      write_file(dir, "middle.txt", "0.05, #0, 1n   # full\n\n0.15, Gain, -30 dB\n");
  std::vector<float> held(in.samples.size());
  for (std::size_t i = 0; i < FRAMES; ++i) {
    const double at = std::clamp((static_cast<double>(i) - 2400.0) / 4800.0, 0.0, 1.0);
    const double factor = gain_factor(1.0 + (30.0 / 72.0 - 1.0) * at);
    held[2 * i] = static_cast<float>(in.samples[2 * i] * factor);
    held[2 * i + 1] = static_cast<float>(in.samples[2 * i + 1] * factor * 0.6);
  }

  for (const std::string block : {"16", "100", "1000", "4096"}) {
    SCOPED_TRACE(block);
    auto exit = tidewell(render_args(dir / "in.wav", dir / "down.wav", {"--automation", whole, "--block", block}));
    ASSERT_EQ(exit.status, 0) << exit.err;
    EXPECT_EQ(mismatches(read_sound(dir / "down.wav"), down), "");

    exit = tidewell(render_args(dir / "in.wav", dir / "held.wav",
                                {"--automation", middle, "--param", "Gain=-60 dB", "--param", "Pan=L40", "--block", block}));
    ASSERT_EQ(exit.status, 0) << exit.err;
    EXPECT_EQ(mismatches(read_sound(dir / "held.wav"), held), "");
  }

  // A batch follows the ramp from each file's start.
  write_sound(dir / "again.wav", in);
  const auto exit = tidewell({"render", "--batch", dir / "in.wav", dir / "again.wav", "--out", dir / "batch", "--plugin",
                              example_bundle(), "--class", "Tidewell Gain", "--automation", whole, "--block", "256", "-q"});
  ASSERT_EQ(exit.status, 0) << exit.err << exit.out;
  EXPECT_EQ(mismatches(read_sound(dir / "batch/in.wav"), down), "");
  EXPECT_EQ(mismatches(read_sound(dir / "batch/again.wav"), down), "");
}

TEST(RenderAutomation, BadFilesAreRefusedWithTheirFileAndLineAndNothingIsWritten) {
  const TempDir dir;
  write_sound(dir / "in.wav", signal(2, 48000, 2000));
  const struct {
    std::string file;
    std::string says;  // after "FILE:"
  } cases[] = {
      {"0, Gain, 0 dB\n1, Gain\n", "2: expected three fields: seconds, parameter, value"},
      {"# start\n\nsoon, Gain, 0 dB\n", "3: \"soon\" is not a time in seconds"},
      {"-1, Gain, 0 dB\n", "1: -1 is before the start"},
      {"0, Gain, 0 dB\n0, Volume, 0 dB\n", "2: it has no parameter titled \"Volume\""},
      {"0, #7, 0n\n", "1: it has no parameter with id 7"},
      {"0, Peak, 0 dB\n", "1: Peak is read-only"},
      {"0, Gain, 1.5n\n", "1: 1.5n is outside 0..1"},
      {"0, Gain, loud\n", "1: Gain can't be set to \"loud\": it can't read that text as a value"},
      {"0, Pan, X30\n", "1: Pan can't be set to \"X30\""},
      {"1, Gain, 0 dB\n0.5, Pan, C\n# back\n0.5, gain, -6 dB\n", "4: Gain goes back in time: 0.5 s comes after 1 s on line 1"},
  };
  const std::size_t before = files_in(dir) + 1;  // and the automation file
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = write_file(dir, "points.txt", c.file);
    const auto exit = tidewell(render_args(dir / "in.wav", dir / "out.wav", {"--automation", file}));
    EXPECT_EQ(exit.status, 1);
    EXPECT_THAT(exit.err, HasSubstr("tidewell: " + file + ":" + c.says));
    EXPECT_EQ(files_in(dir), before) << "something was written";
  }
  const auto missing = tidewell(render_args(dir / "in.wav", dir / "out.wav", {"--automation", dir / "none.txt"}));
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.err, HasSubstr("can't read the automation file " + dir / "none.txt"));
}

TEST(RenderParam, BadParamsAreRefusedNamingTheArgumentAndNothingIsWritten) {
  const TempDir dir;
  write_sound(dir / "in.wav", signal(2, 48000, 2000));
  const struct {
    std::string param;
    int status;  // 2: wrong however the effect reads it; 1: the effect refused it
    std::string says;
  } cases[] = {
      {"Gain", 2, "--param \"Gain\": write TITLE=VALUE or #ID=VALUE"},
      {"=0 dB", 2, "write TITLE=VALUE"},
      {"Gain=", 2, "no value given"},
      {"Gain=1.5n", 2, "1.5n is outside 0..1"},
      {"Gain=0.2.5n", 2, "\"0.2.5n\" is not a normalized value"},
      {"Volume=0 dB", 1, "--param \"Volume=0 dB\": it has no parameter titled \"Volume\""},
      {"#x=0n", 1, "\"#x\" is not a parameter id"},
      {"#3=0n", 1, "it has no parameter with id 3"},
      {"Peak=0 dB", 1, "Peak is read-only"},
      {"Gain=loud", 1, "--param \"Gain=loud\": Gain can't be set to \"loud\": it can't read that text as a value"},
      {"Gain=-6 dBn", 2, "\"-6 dBn\" is not a normalized value"},  // starts as a number, ends in n
  };
  const std::size_t before = files_in(dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.param);
    const auto exit = tidewell(render_args(dir / "in.wav", dir / "out.wav", {"--param", c.param}));
    EXPECT_EQ(exit.status, c.status);
    EXPECT_THAT(exit.err, HasSubstr(c.says));
    EXPECT_EQ(files_in(dir), before) << "something was written";
  }
  // In a batch the mistake stops everything before the first file.
  const auto batch = tidewell({"render", "--batch", dir / "in.wav", "--out", dir / "batch", "--plugin", example_bundle(),
                               "--class", "Tidewell Gain", "--param", "Volume=1n"});
  EXPECT_EQ(batch.status, 1);
  EXPECT_THAT(batch.err, HasSubstr("no parameter titled \"Volume\""));
  EXPECT_FALSE(fs::exists(dir / "batch"));

  const auto help = tidewell({"render", "--help"});
  EXPECT_THAT(help.out, HasSubstr("--param"));
  EXPECT_THAT(help.out, HasSubstr("--automation"));
}

}  // namespace
