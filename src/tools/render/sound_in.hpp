#pragma once
// Reading audio files through libsndfile.

#include <sndfile.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace tidewell_vsthost::tools {

// SoundIn: an audio file open for reading, read as 32-bit float frames at the file's own rate.
// Owns the SNDFILE handle; owned by one render.
class SoundIn {
 public:
  // Opens any file libsndfile reads; the reason when it cannot ("IN: …").
  static std::expected<SoundIn, std::string> open(const std::filesystem::path& path);

  SoundIn(SoundIn&& other) noexcept;
  SoundIn& operator=(SoundIn&& other) noexcept;
  SoundIn(const SoundIn&) = delete;
  SoundIn& operator=(const SoundIn&) = delete;
  ~SoundIn();

  int channels() const noexcept { return info_.channels; }
  int rate() const noexcept { return info_.samplerate; }
  // The length the file declares, in frames (what the progress bar counts towards).
  std::uint64_t frames() const noexcept { return info_.frames > 0 ? static_cast<std::uint64_t>(info_.frames) : 0; }
  const std::filesystem::path& path() const noexcept { return path_; }

  // Reads up to `frames` frames, interleaved, into `into` (channels() × frames floats). The number
  // read: fewer at the end of the file; the reason when reading fails.
  std::expected<std::size_t, std::string> read(std::span<float> into, std::size_t frames);

 private:
  SoundIn() = default;

  SNDFILE* file_ = nullptr;
  SF_INFO info_{};
  std::filesystem::path path_;
};

}  // namespace tidewell_vsthost::tools
