#pragma once
// The file format an output path's extension names, for libsndfile.

#include <expected>
#include <filesystem>
#include <string>

namespace tidewell_vsthost::tools {

// The container the extension names (.wav, .flac, .aiff, .ogg, .mp3, … in any letter case) with
// 32-bit float samples where that container holds them, else the best it holds for this many
// channels at this rate (24-bit for FLAC, Vorbis for Ogg, …). The reason when there is none.
std::expected<int, std::string> out_format(const std::filesystem::path& out, int channels, int rate);

}  // namespace tidewell_vsthost::tools
