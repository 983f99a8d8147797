#pragma once
// The macOS process interfaces beyond POSIX that the client library uses to start helpers: the
// running program's path (dyld, in libSystem), posix_spawn's Apple extensions and the descriptor
// switch that keeps a write to a pipe without reader from raising SIGPIPE.

#include <spawn.h>

#include <cstdint>

namespace tidewell_vsthost::apple {

// A posix_spawnattr_setflags flag (POSIX_SPAWN_CLOEXEC_DEFAULT): only the descriptors the file
// actions name (as the target of a dup2 or an open, or inherited) reach the child; every other one
// is closed there.
inline constexpr short SPAWN_CLOEXEC_DEFAULT = 0x4000;

// An fcntl command (F_SETNOSIGPIPE, macOS 10.7 and later; not in the facts sheet, from the fcntl(2)
// manual and <sys/fcntl.h>'s numbering): with argument 1, a write to this descriptor whose pipe (or
// socket) has no reader any more fails with EPIPE and raises no SIGPIPE. It belongs to the open
// file, so a process-wide signal handling is not touched.
inline constexpr int FCNTL_SET_NO_SIGPIPE = 73;

extern "C" {

// Any thread: the running program's path, terminated, into `buffer` of `*size` bytes; 0 then. -1
// when it does not fit, with `*size` set to the size it needs. The path may hold symbolic links and
// "..".
int _NSGetExecutablePath(char* buffer, std::uint32_t* size);

// Adds to the file actions that descriptor `fd` reaches the child as the parent has it, under
// SPAWN_CLOEXEC_DEFAULT too. 0, or an error number.
int posix_spawn_file_actions_addinherit_np(posix_spawn_file_actions_t* actions, int fd);

}  // extern "C"

}  // namespace tidewell_vsthost::apple
