// The output format an extension names: the container (aliases included, in any letter case, the
// first libsndfile lists for a shared extension), float samples where it holds them and otherwise the
// best it has, and a reason for an extension it doesn't know or channels it doesn't take.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <string>

#include "tools/render/out_format.hpp"

namespace {

using tidewell_vsthost::tools::out_format;

TEST(OutFormat, TheExtensionNamesTheContainerAndTheBestEncodingItHolds) {
  struct Case {
    std::string out;
    int channels;
    int expected;
  } cases[] = {
      {"mix.wav", 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT},  // not WAVEX or NIST, listed later with .wav
      {"/some/folder/MIX.WAV", 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
      {"mix.aiff", 2, SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
      {"mix.aif", 2, SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
      {"mix.AIFC", 2, SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
      {"mix.caf", 2, SF_FORMAT_CAF | SF_FORMAT_FLOAT},
      {"mix.flac", 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},  // no float in FLAC
      {"mix.voc", 2, SF_FORMAT_VOC | SF_FORMAT_PCM_16},    // neither float nor 24-bit
      {"mix.ogg", 2, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
      {"mix.oga", 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
      {"mix.opus", 2, SF_FORMAT_OGG | SF_FORMAT_OPUS},
      {"mix.mp3", 2, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    const auto format = out_format(c.out, c.channels, 48000);
    ASSERT_TRUE(format.has_value()) << format.error();
    EXPECT_EQ(*format, c.expected);
  }
}

TEST(OutFormat, AnUnknownExtensionOrChannelsTheFormatDoesNotTakeAreRefused) {
  const std::string unknown = " in from its extension; end it in .wav, .flac, .aiff, .ogg, .mp3 or the like";
  struct Case {
    std::string out;
    int channels;
    std::string reason;
  } cases[] = {
      {"mix.xyz", 2, "can't tell which format to write mix.xyz" + unknown},
      {"mix", 2, "can't tell which format to write mix" + unknown},
      {"mix.", 2, "can't tell which format to write mix." + unknown},
      {"take.wav/mix", 2, "can't tell which format to write take.wav/mix" + unknown},
      {"mix.flac", 9, "can't write mix.flac: its format doesn't take 9 channel(s) at 48000 Hz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    const auto format = out_format(c.out, c.channels, 48000);
    ASSERT_FALSE(format.has_value());
    EXPECT_EQ(format.error(), c.reason);
  }
}

}  // namespace
