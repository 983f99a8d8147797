// tidewell render, one file: exact results through a plain gain and through a latency, mono kept
// mono, length and rate kept, and clear errors for what cannot be rendered.

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "e2e/support/fixture_bundle.hpp"
#include "e2e/tools/example.hpp"
#include "e2e/tools/sound.hpp"
#include "test_paths.hpp"

namespace {

using namespace tools_test;
using test_support::TempDir;
using testing::HasSubstr;
namespace fs = std::filesystem;

std::vector<std::string> files_in(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Render, AKnownGainGivesEverySampleTimesTheGainInMonoAndStereo) {
  const TempDir dir;
  // Gain at 0.75 of -60…+12 dB is -6 dB; the pan in the centre leaves both channels alone.
  const std::string state = write_file(dir, "minus6.state", example_state(0.75, 0.5));
  const float gain = static_cast<float>(std::pow(10.0, -6.0 / 20.0));
  for (const int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    const Sound in = signal(channels, 48000, 20000);
    write_sound(dir / "in.wav", in);
    const auto exit = tidewell({"render", dir / "in.wav", dir / "out.wav", "--plugin", example_bundle(), "--class", "Tidewell Gain", "--state", state});
    ASSERT_EQ(exit.status, 0) << exit.err;
    EXPECT_THAT(exit.out, HasSubstr("through Tidewell Gain"));

    const Sound out = read_sound(dir / "out.wav");
    EXPECT_EQ(out.channels, channels);
    EXPECT_EQ(out.rate, 48000);
    ASSERT_EQ(out.samples.size(), in.samples.size());
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < in.samples.size(); ++i) wrong += out.samples[i] != in.samples[i] * gain ? 1 : 0;
    EXPECT_EQ(wrong, 0u) << "samples that are not input × gain";
  }
}

TEST(Render, KeepsLengthAndRateWhateverTheBlockSize) {
  const TempDir dir;
  const Sound in = signal(2, 44100, 10007);
  write_sound(dir / "in.wav", in);
  for (const std::string block : {"16", "256", "4096", "8192"}) {
    SCOPED_TRACE(block);
    const auto exit = tidewell({"render", dir / "in.wav", dir / "out.aiff", "--plugin", example_bundle(), "--class", "Tidewell Gain", "--block", block, "-q"});
    ASSERT_EQ(exit.status, 0) << exit.err;
    EXPECT_EQ(exit.out, "") << "quiet";
    const Sound out = read_sound(dir / "out.aiff");
    EXPECT_EQ(out.rate, 44100);
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.frames(), in.frames());
  }
}

TEST(Render, AnEffectsLatencyIsCompensatedAndATailKept) {
  const TempDir dir;
  const std::string bundle = test_support::make_effect_bundle(dir);
  const Sound in = signal(2, 48000, 3001);
  write_sound(dir / "in.wav", in);

  // The fixture delays by the latency it reports (512 samples): more than a block of 128.
  auto exit = tidewell({"render", dir / "in.wav", dir / "out.wav", "--plugin", bundle, "--class", "Delay", "--block", "128"});
  ASSERT_EQ(exit.status, 0) << exit.err;
  EXPECT_EQ(read_sound(dir / "out.wav"), in);

  exit = tidewell({"render", dir / "in.wav", dir / "tail.wav", "--plugin", bundle, "--class", "delay", "--tail", "0.01"});
  ASSERT_EQ(exit.status, 0) << exit.err;
  const Sound tail = read_sound(dir / "tail.wav");
  ASSERT_EQ(tail.frames(), in.frames() + 480);
  EXPECT_TRUE(std::equal(in.samples.begin(), in.samples.end(), tail.samples.begin()));
  EXPECT_TRUE(std::all_of(tail.samples.begin() + static_cast<std::ptrdiff_t>(in.samples.size()), tail.samples.end(),
                          [](float sample) { return sample == 0.0f; }));
}

TEST(Render, WhatCannotBeRenderedIsSaidAndNothingIsWritten) {
  const TempDir dir;
  const std::string bundle = test_support::make_effect_bundle(dir);
  write_sound(dir / "in.wav", signal(2, 48000, 1000));
  write_sound(dir / "six.wav", signal(6, 48000, 1000));
  write_sound(dir / "slow.wav", signal(1, 4000, 1000));
  const std::string not_a_state = write_file(dir, "bad.state", std::string("\x40\0\0\0short", 9));
  const std::string refused_state = write_file(dir, "refused.state", example_state(0.5, 0.5).replace(4, 4, "XXXX"));
  struct Case {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{dir / "six.wav", dir / "out.wav", "--plugin", bundle, "--class", "Delay"}, "has 6 channels; only mono and stereo"},
      {{dir / "slow.wav", dir / "out.wav", "--plugin", bundle, "--class", "Delay"}, "is at 4000 Hz"},
      {{dir / "missing.wav", dir / "out.wav", "--plugin", bundle, "--class", "Delay"}, dir / "missing.wav"},
      {{dir / "in.wav", dir / "out.xyz", "--plugin", bundle, "--class", "Delay"}, "can't tell which format"},
      {{dir / "in.wav", dir / "in.wav", "--plugin", bundle, "--class", "Delay"}, "is the input itself"},
      {{dir / "in.wav", dir / "out.wav", "--plugin", bundle, "--class", "Nope"}, "has no effect called \"Nope\""},
      {{dir / "in.wav", dir / "out.wav", "--plugin", bundle}, "has " + std::to_string(fixture::effect::CLASSES.size() - 1) + " effects; name one with --class"},
      {{dir / "in.wav", dir / "out.wav", "--plugin", dir / "Missing.vst3"}, "can't list the effects in"},
      {{dir / "in.wav", dir / "out.wav", "--plugin", bundle, "--class", "Instrument"}, "couldn't start Instrument"},
      {{dir / "in.wav", dir / "out.wav", "--plugin", example_bundle(), "--class", "Tidewell Gain", "--state", not_a_state}, "doesn't hold a state"},
      {{dir / "in.wav", dir / "out.wav", "--plugin", example_bundle(), "--class", "Tidewell Gain", "--state", refused_state},
       "it didn't take its saved settings"},
      {{dir / "in.wav", dir / "out.wav", "--plugin", example_bundle(), "--class", "Tidewell Gain", "--helper", dir / "nothing"}, "nothing"},
  };
  const std::vector<std::string> before = files_in(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args{"render"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto exit = tidewell(args);
    EXPECT_EQ(exit.status, 1);
    EXPECT_THAT(exit.err, HasSubstr(c.says));
    EXPECT_EQ(files_in(dir), before) << "something was written";
  }
}

TEST(Render, ArgumentsThatDoNotGoTogetherAreAUsageError) {
  const std::vector<std::vector<std::string>> cases{
      {"render"},
      {"render", "in.wav", "--plugin", "x.vst3"},
      {"render", "in.wav", "out.wav", "--batch", "a.wav", "--out", "dir", "--plugin", "x.vst3"},
      {"render", "--batch", "a.wav", "--plugin", "x.vst3"},
      {"render", "in.wav", "out.wav", "--ext", "flac", "--plugin", "x.vst3"},
      {"render", "in.wav", "out.wav", "--plugin", "x.vst3", "--block", "8"},
      {"render", "in.wav", "out.wav"},
      {"frobnicate"},
      {},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const auto exit = tidewell(args);
    EXPECT_EQ(exit.status, 2);
    EXPECT_FALSE(exit.err.empty());
  }
}

TEST(Render, EveryCommandHasHelpAndTheProgramAVersion) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"render", "--help"}}) {
    const auto exit = tidewell(args);
    EXPECT_EQ(exit.status, 0);
    EXPECT_THAT(exit.out, HasSubstr("Usage:"));
  }
  EXPECT_THAT(tidewell({"render", "--help"}).out, HasSubstr("--batch"));
  const auto version = tidewell({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_THAT(version.out, testing::MatchesRegex("tidewell [0-9]+\\.[0-9]+\\.[0-9]+\n"));
}

}  // namespace
