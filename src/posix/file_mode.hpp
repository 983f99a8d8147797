#pragma once
// The permissions of new files. Any thread; reading the creation mask means setting it for a moment,
// so not while another thread creates files with a mode of its own.

#include <sys/types.h>

namespace tidewell_vsthost::posix {

// What a file created the ordinary way gets: 0666 less the process's creation mask. (mkstemp makes
// its file private; a file that takes a temporary's place is given this.)
mode_t ordinary_file_mode() noexcept;

}  // namespace tidewell_vsthost::posix
