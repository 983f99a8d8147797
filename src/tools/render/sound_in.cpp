/*
 * Wraps a libsndfile handle that has one owner at a time: open() fills it, moves pass it on, and
 * the last holder closes it.
 */
#include "tools/render/sound_in.hpp"

#include <utility>

namespace tidewell_vsthost::tools {

std::expected<SoundIn, std::string> SoundIn::open(const std::filesystem::path& path) {
  SoundIn in;
  in.path_ = path;
  in.file_ = sf_open(path.c_str(), SFM_READ, &in.info_);
  // There is no handle to ask after a failed open, so the error comes from libsndfile's global
  // state.
  if (in.file_ == nullptr) return std::unexpected(path.string() + ": " + sf_strerror(nullptr));
  return in;
}

// Nulling the source keeps its destructor from closing the handle a second time.
SoundIn::SoundIn(SoundIn&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), info_(other.info_), path_(std::move(other.path_)) {}

SoundIn& SoundIn::operator=(SoundIn&& other) noexcept {
  if (this != &other) {
    if (file_ != nullptr) sf_close(file_);
    file_ = std::exchange(other.file_, nullptr);
    info_ = other.info_;
    path_ = std::move(other.path_);
  }
  return *this;
}

SoundIn::~SoundIn() {
  if (file_ != nullptr) sf_close(file_);
}

std::expected<std::size_t, std::string> SoundIn::read(std::span<float> into, std::size_t frames) {
  const sf_count_t got = sf_readf_float(file_, into.data(), static_cast<sf_count_t>(frames));
  // A short count alone means the end of the file; only the handle's error state tells a failure
  // apart.
  if (got < 0 || (static_cast<std::size_t>(got) < frames && sf_error(file_) != SF_ERR_NO_ERROR)) {
    return std::unexpected("couldn't read " + path_.string() + ": " + sf_strerror(file_));
  }
  return static_cast<std::size_t>(got);
}

}  // namespace tidewell_vsthost::tools
