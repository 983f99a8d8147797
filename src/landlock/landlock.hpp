#pragma once
// Landlock, the Linux access control an unprivileged process applies to itself: our own declarations
// of its system calls, structures and access rights (the system's headers stop at an early version).
// Each right exists from a given ABI version on; the kernel says which version it has.

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace tidewell_vsthost::landlock {

// The system call numbers, the same on every architecture.
inline constexpr long CREATE_RULESET = 444;
inline constexpr long ADD_RULE = 445;
inline constexpr long RESTRICT_SELF = 446;

// landlock_create_ruleset's flag asking for the ABI version instead of making a ruleset.
inline constexpr std::uint32_t CREATE_RULESET_VERSION = 1u << 0;

// RulesetAttr: what a ruleset handles (denies unless a rule allows). The kernel takes the size given
// and wants every field it does not know to be zero.
struct RulesetAttr {
  std::uint64_t handled_access_fs = 0;   // ABI 1
  std::uint64_t handled_access_net = 0;  // ABI 4
  std::uint64_t scoped = 0;              // ABI 6
};

// The rule types.
inline constexpr int RULE_PATH_BENEATH = 1;
inline constexpr int RULE_NET_PORT = 2;  // ABI 4

// PathBeneathAttr: rights allowed beneath an opened file or folder (packed: 12 bytes).
struct [[gnu::packed]] PathBeneathAttr {
  std::uint64_t allowed_access = 0;
  std::int32_t parent_fd = -1;
};
static_assert(sizeof(PathBeneathAttr) == 12);

// File system rights.
inline constexpr std::uint64_t FS_EXECUTE = 1ull << 0;
inline constexpr std::uint64_t FS_WRITE_FILE = 1ull << 1;
inline constexpr std::uint64_t FS_READ_FILE = 1ull << 2;
inline constexpr std::uint64_t FS_READ_DIR = 1ull << 3;
inline constexpr std::uint64_t FS_REMOVE_DIR = 1ull << 4;
inline constexpr std::uint64_t FS_REMOVE_FILE = 1ull << 5;
inline constexpr std::uint64_t FS_MAKE_CHAR = 1ull << 6;
inline constexpr std::uint64_t FS_MAKE_DIR = 1ull << 7;
inline constexpr std::uint64_t FS_MAKE_REG = 1ull << 8;
inline constexpr std::uint64_t FS_MAKE_SOCK = 1ull << 9;
inline constexpr std::uint64_t FS_MAKE_FIFO = 1ull << 10;
inline constexpr std::uint64_t FS_MAKE_BLOCK = 1ull << 11;
inline constexpr std::uint64_t FS_MAKE_SYM = 1ull << 12;
inline constexpr std::uint64_t FS_REFER = 1ull << 13;      // ABI 2
inline constexpr std::uint64_t FS_TRUNCATE = 1ull << 14;   // ABI 3
inline constexpr std::uint64_t FS_IOCTL_DEV = 1ull << 15;  // ABI 5

// Network rights (ABI 4).
inline constexpr std::uint64_t NET_BIND_TCP = 1ull << 0;
inline constexpr std::uint64_t NET_CONNECT_TCP = 1ull << 1;

// Scopes (ABI 6): no connecting to abstract unix sockets, and no signals, beyond the domain.
inline constexpr std::uint64_t SCOPE_ABSTRACT_UNIX_SOCKET = 1ull << 0;
inline constexpr std::uint64_t SCOPE_SIGNAL = 1ull << 1;

// The rights that apply to a file (not a folder) in a path rule.
inline constexpr std::uint64_t FILE_RIGHTS = FS_EXECUTE | FS_WRITE_FILE | FS_READ_FILE | FS_TRUNCATE | FS_IOCTL_DEV;

// Every file system right ABI `abi` knows.
constexpr std::uint64_t fs_rights_of(int abi) noexcept {
  if (abi < 1) return 0;
  std::uint64_t rights = (FS_MAKE_SYM << 1) - 1;  // ABI 1: bits 0 to 12
  if (abi >= 2) rights |= FS_REFER;
  if (abi >= 3) rights |= FS_TRUNCATE;
  if (abi >= 5) rights |= FS_IOCTL_DEV;
  return rights;
}
constexpr std::uint64_t net_rights_of(int abi) noexcept { return abi >= 4 ? NET_BIND_TCP | NET_CONNECT_TCP : 0; }
constexpr std::uint64_t scopes_of(int abi) noexcept {
  return abi >= 6 ? SCOPE_ABSTRACT_UNIX_SOCKET | SCOPE_SIGNAL : 0;
}

// The raw calls: -1 with errno on failure.
inline long create_ruleset(const RulesetAttr* attr, std::size_t size, std::uint32_t flags) noexcept {
  return ::syscall(CREATE_RULESET, attr, size, flags);
}
inline long add_rule(int ruleset_fd, int rule_type, const void* rule_attr, std::uint32_t flags) noexcept {
  return ::syscall(ADD_RULE, ruleset_fd, rule_type, rule_attr, flags);
}
inline long restrict_self(int ruleset_fd, std::uint32_t flags) noexcept { return ::syscall(RESTRICT_SELF, ruleset_fd, flags); }

// The kernel's ABI version: 0 when it has no Landlock (not built in, or not enabled at boot).
inline int abi_version() noexcept {
  const long version = create_ruleset(nullptr, 0, CREATE_RULESET_VERSION);
  return version > 0 ? static_cast<int>(version) : 0;
}

}  // namespace tidewell_vsthost::landlock
