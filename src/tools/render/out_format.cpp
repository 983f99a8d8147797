/*
 * Picks a libsndfile format code from an output path in two steps. major_of maps the lower-cased
 * extension to a container, then out_format tries encodings in order of preference until
 * libsndfile accepts one for the given channels and rate. Nothing is opened or written, so a bad
 * extension is reported before any rendering.
 */
#include "tools/render/out_format.hpp"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

namespace tidewell_vsthost::tools {
namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char outside ASCII can have.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Extensions people use that libsndfile lists under another one.
constexpr std::array<std::pair<std::string_view, int>, 5> ALIASES{{
    {"aif", SF_FORMAT_AIFF},
    {"aifc", SF_FORMAT_AIFF},
    {"ogg", SF_FORMAT_OGG},
    {"opus", SF_FORMAT_OGG},
    {"mp3", SF_FORMAT_MPEG},
}};

// The major format of an extension: an alias, else the first format libsndfile lists with it.
int major_of(const std::string& extension) {
  for (const auto& [alias, major] : ALIASES) {
    if (extension == alias) return major;
  }
  int count = 0;
  // If the query fails, count stays 0 and the loop below finds nothing.
  sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
  for (int i = 0; i < count; ++i) {
    SF_FORMAT_INFO info{};
    // The field works both ways: it carries the list index in, and libsndfile replaces it with the
    // format code.
    info.format = i;
    if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) == 0 && info.extension != nullptr &&
        extension == info.extension) {
      return info.format;
    }
  }
  return 0;
}

}  // namespace

std::expected<int, std::string> out_format(const std::filesystem::path& out, int channels, int rate) {
  std::string extension = out.extension().string();
  // Drops the dot; the check matters because substr(1) throws on an empty string.
  if (!extension.empty()) extension = lower(extension.substr(1));
  const int major = major_of(extension);
  if (major == 0) {
    return std::unexpected("can't tell which format to write " + out.string() +
                           " in from its extension; end it in .wav, .flac, .aiff, .ogg, .mp3 or the like");
  }
  // Float first: nothing is lost on the way out. ".opus" asks for Opus rather than Vorbis.
  std::array<int, 6> encodings{SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16,
                               SF_FORMAT_VORBIS, SF_FORMAT_MPEG_LAYER_III, SF_FORMAT_OPUS};
  // Moves the last entry to the front and keeps the order of the rest: Opus, float, 24-bit,
  // 16-bit, Vorbis, MP3.
  if (extension == "opus") std::rotate(encodings.begin(), encodings.end() - 1, encodings.end());
  for (const int encoding : encodings) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = major | encoding;
    // For .flac the float try is refused and 24-bit is the first accepted.
    if (sf_format_check(&info) != 0) return info.format;
  }
  return std::unexpected("can't write " + out.string() + ": its format doesn't take " + std::to_string(channels) +
                         " channel(s) at " + std::to_string(rate) + " Hz");
}

}  // namespace tidewell_vsthost::tools
