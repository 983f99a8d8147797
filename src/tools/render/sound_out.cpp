/*
 * Writes audio through libsndfile into a temporary file in the destination's own folder and gives
 * it the destination's name on commit. The order is create, then write as often as needed, then
 * commit once; after commit there is no open handle left to write to. A non-null file_ still has
 * to be closed and a non-empty temporary_ still has to be unlinked, and discard, run by the
 * destructor and by move assignment, does whichever remains.
 */
#include "tools/render/sound_out.hpp"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "posix/fd.hpp"
#include "posix/file_mode.hpp"

namespace tidewell_vsthost::tools {

std::expected<SoundOut, std::string> SoundOut::create(const std::filesystem::path& out, int format, int channels,
                                                      int rate) {
  const std::filesystem::path folder = out.has_parent_path() ? out.parent_path() : ".";
  // mkstemp fills in the six X in place, so pattern must be a mutable string and holds the real
  // name afterwards. For "mix/a.wav" it starts as "mix/.a.wav.tidewell-XXXXXX".
  std::string pattern = (folder / ("." + out.filename().string() + ".tidewell-XXXXXX")).string();
  posix::Fd file(::mkstemp(pattern.data()));
  if (!file) return std::unexpected("can't write in " + folder.string() + ": " + std::strerror(errno));
  ::fchmod(file.get(), posix::ordinary_file_mode());

  SoundOut sound;
  sound.out_ = out;
  // From here on, an early return destroys sound, which unlinks the temporary file.
  sound.temporary_ = pattern;
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  // libsndfile takes the descriptor over once it opens (SF_TRUE: it closes it); until then it is ours.
  sound.file_ = sf_open_fd(file.get(), SFM_WRITE, &info, SF_TRUE);
  if (sound.file_ == nullptr) {
    return std::unexpected("can't write " + out.string() + ": " + sf_strerror(nullptr));
  }
  static_cast<void>(file.release());
  // Samples beyond full scale clip in integer formats instead of wrapping round.
  sf_command(sound.file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  return sound;
}

// The source is left with a null handle and an empty name, so its destructor cannot close or
// delete what now belongs here.
SoundOut::SoundOut(SoundOut&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      out_(std::move(other.out_)),
      temporary_(std::exchange(other.temporary_, {})) {}

SoundOut& SoundOut::operator=(SoundOut&& other) noexcept {
  if (this != &other) {
    // The old handle and temporary file go first, since overwriting the members would lose track
    // of both.
    discard();
    file_ = std::exchange(other.file_, nullptr);
    out_ = std::move(other.out_);
    temporary_ = std::exchange(other.temporary_, {});
  }
  return *this;
}

SoundOut::~SoundOut() { discard(); }

void SoundOut::discard() noexcept {
  if (file_ != nullptr) sf_close(file_);
  file_ = nullptr;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

std::expected<void, std::string> SoundOut::write(std::span<const float> interleaved, std::size_t frames) {
  const sf_count_t put = sf_writef_float(file_, interleaved.data(), static_cast<sf_count_t>(frames));
  if (put != static_cast<sf_count_t>(frames)) {
    return std::unexpected("couldn't write " + out_.string() + ": " + sf_strerror(file_));
  }
  return {};
}

std::expected<void, std::string> SoundOut::commit() {
  // Closing writes the header's final sizes; only a complete file takes OUT's name.
  const int closed = sf_close(std::exchange(file_, nullptr));
  if (closed != 0) return std::unexpected("couldn't finish " + out_.string() + ": " + sf_error_number(closed));
  if (::rename(temporary_.c_str(), out_.c_str()) != 0) {
    return std::unexpected("couldn't write " + out_.string() + ": " + std::strerror(errno));
  }
  temporary_.clear();
  return {};
}

}  // namespace tidewell_vsthost::tools
