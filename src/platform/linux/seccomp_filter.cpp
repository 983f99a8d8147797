#include "platform/linux/seccomp_filter.hpp"

#include <seccomp.h>
#include <sys/socket.h>

#include <cerrno>
#include <memory>
#include <string_view>

namespace tidewell_vsthost::platform::linux_sandbox {
namespace {

// Denied outright: debugging and reading other processes, mounts and namespaces, kernel programs and
// keys, and the asynchronous ring that would go around this filter.
constexpr const char* DENIED[] = {"ptrace",        "process_vm_readv", "process_vm_writev", "mount",
                                  "umount2",       "unshare",          "bpf",               "keyctl",
                                  "add_key",       "request_key",      "io_uring_setup",    "io_uring_enter",
                                  "io_uring_register"};

// New sockets of these families: IP (no network), packet (raw frames), netlink (the kernel's routing
// and device interfaces). Unix sockets stay: the X server is reached through one.
constexpr int DENIED_FAMILIES[] = {AF_INET, AF_INET6, AF_PACKET, AF_NETLINK};

// Address-sanitizer builds (the tests') check for leaks as the process ends, attaching to it with
// ptrace: there ptrace stays allowed, or every sandboxed helper would end in the checker's error.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool LEAK_CHECKER = true;
#else
constexpr bool LEAK_CHECKER = false;
#endif

struct Release {
  void operator()(void* context) const noexcept { seccomp_release(context); }
};

}  // namespace

bool load_seccomp_filter() noexcept {
  const std::unique_ptr<void, Release> filter(seccomp_init(SCMP_ACT_ALLOW));
  if (!filter) return false;
  const std::uint32_t refuse = SCMP_ACT_ERRNO(EPERM);
  for (const char* name : DENIED) {
    if (LEAK_CHECKER && std::string_view(name) == "ptrace") continue;
    const int call = seccomp_syscall_resolve_name(name);
    // A call this architecture lacks needs no rule.
    if (call != __NR_SCMP_ERROR && seccomp_rule_add(filter.get(), refuse, call, 0) != 0) return false;
  }
  const int socket_call = seccomp_syscall_resolve_name("socket");
  for (const int family : DENIED_FAMILIES) {
    const scmp_arg_cmp first_is{0, SCMP_CMP_EQ, static_cast<scmp_datum_t>(family), 0};
    if (seccomp_rule_add(filter.get(), refuse, socket_call, 1, first_is) != 0) return false;
  }
  return seccomp_load(filter.get()) == 0;
}

}  // namespace tidewell_vsthost::platform::linux_sandbox
