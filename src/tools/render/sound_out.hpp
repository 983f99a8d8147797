#pragma once
// Writing an output audio file so that it appears only once complete.

#include <sndfile.h>

#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace tidewell_vsthost::tools {

// SoundOut: the output file while it is written: a temporary file beside OUT, renamed to OUT only
// once it is complete, so no OUT that looks complete is ever left half written. Owns the SNDFILE
// handle and the temporary file (removed unless committed); owned by one render.
class SoundOut {
 public:
  // Creates the temporary file for OUT in libsndfile format `format`.
  static std::expected<SoundOut, std::string> create(const std::filesystem::path& out, int format, int channels,
                                                     int rate);

  SoundOut(SoundOut&& other) noexcept;
  SoundOut& operator=(SoundOut&& other) noexcept;
  SoundOut(const SoundOut&) = delete;
  SoundOut& operator=(const SoundOut&) = delete;
  // Removes the temporary file unless it was committed.
  ~SoundOut();

  // Appends `frames` interleaved frames; the reason when they could not all be written.
  std::expected<void, std::string> write(std::span<const float> interleaved, std::size_t frames);
  // Finishes the file and renames it to OUT (replacing what was there).
  std::expected<void, std::string> commit();

 private:
  SoundOut() = default;
  void discard() noexcept;

  SNDFILE* file_ = nullptr;
  std::filesystem::path out_;
  std::filesystem::path temporary_;
};

}  // namespace tidewell_vsthost::tools
