/*
 * Takes the umask's bits out of 0666: a mask of 022 gives 0644.
 */
#include "posix/file_mode.hpp"

#include <sys/stat.h>

namespace tidewell_vsthost::posix {

mode_t ordinary_file_mode() noexcept {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace tidewell_vsthost::posix
