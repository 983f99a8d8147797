#pragma once
// The client's calls that Linux and macOS answer differently, one function each: making pipes and
// the request channel, keeping other descriptors from a child, sizing pipes, finding the running
// program, writing requests without SIGPIPE. Each system has its own file of them (system_linux.cpp,
// system_apple.cpp); CMake picks one.

#include <spawn.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "posix/fd.hpp"

namespace tidewell_vsthost::client::system {

// Both ends of a new pipe, each closed on exec; false (errno says why) when none can be made.
bool make_pipe(posix::Fd& read_end, posix::Fd& write_end) noexcept;

// Lets a pipe hold more bytes in flight where the system has a way to (best effort).
void enlarge_pipe(int fd) noexcept;

// The channel a helper reads its requests from (its standard input): the helper's end and the
// parent's, each closed on exec. Linux: a pair of local stream sockets (a pipe there has no switch
// against SIGPIPE; requests are sent with MSG_NOSIGNAL) with room for a few of the largest blocks;
// macOS: a pipe. False (errno says why) when none can be made.
bool make_request_channel(posix::Fd& helper_end, posix::Fd& parent_end) noexcept;

// Sets up the parent's end of a request channel, once it has its final number, so that writing to it
// when the helper has gone fails with EPIPE and raises no SIGPIPE, whatever the parent's own signal
// handling: macOS marks the descriptor F_SETNOSIGPIPE; Linux needs nothing (write_request sends with
// MSG_NOSIGNAL). False (errno says why) when it cannot.
bool keep_from_sigpipe(int parent_end) noexcept;

// One gathered write to the parent's end of a request channel: what writev returns, without SIGPIPE.
// The thread making the request; one system call.
ssize_t write_request(int fd, const iovec* parts, int count) noexcept;

// Adds to a spawn's file actions and attribute flags what keeps every descriptor but 0, 1 and 2 from
// the child. The actions that set up 0, 1 and 2 are already there; `inherited` names those of them
// the child takes from the parent as they are, with no action of their own. The system's error
// number, or 0.
int keep_only_standard_descriptors(posix_spawn_file_actions_t* actions, short& flags,
                                   std::span<const int> inherited) noexcept;

// The spawn flag that starts a child in a session of its own (Linux), or, where the system's spawn
// cannot, in a process group of its own.
short new_session_flag() noexcept;

// The process's environment, as the system lets a library reach it.
char** environment() noexcept;

// The running program's own path, symbolic links resolved; the system's reason when it cannot tell.
std::expected<std::filesystem::path, std::string> running_program();

// What a helper entering the sandbox would get from this kernel (see sandbox.hpp).
std::string sandbox_offered(bool editor);

}  // namespace tidewell_vsthost::client::system
