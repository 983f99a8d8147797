#include "platform/linux/landlock_ruleset.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "landlock/landlock.hpp"

namespace tidewell_vsthost::platform::linux_sandbox {

Ruleset::Ruleset(int abi, std::uint64_t scopes) {
  landlock::RulesetAttr attr;
  attr.handled_access_fs = landlock::fs_rights_of(abi);
  attr.handled_access_net = landlock::net_rights_of(abi);  // no rule allows any port: no TCP at all
  attr.scoped = landlock::scopes_of(abi) & scopes;
  if (attr.handled_access_fs == 0) return;
  // The whole structure, its unknown fields zero, is what every version takes.
  const long fd = landlock::create_ruleset(&attr, sizeof attr, 0);
  if (fd < 0) return;
  fd_ = posix::Fd(static_cast<int>(fd));
  handled_fs_ = attr.handled_access_fs;
}

bool Ruleset::allow(const std::string& path, std::uint64_t rights) {
  if (!fd_) return false;
  const posix::Fd target(::open(path.c_str(), O_PATH | O_CLOEXEC));
  if (!target) return true;  // nothing there
  struct stat info{};
  bool added = ::fstat(target.get(), &info) == 0;
  if (added) {
    landlock::PathBeneathAttr rule;
    rule.allowed_access = rights & handled_fs_ & (S_ISDIR(info.st_mode) ? ~std::uint64_t{0} : landlock::FILE_RIGHTS);
    rule.parent_fd = target.get();
    added = rule.allowed_access == 0 || landlock::add_rule(fd_.get(), landlock::RULE_PATH_BENEATH, &rule, 0) == 0;
  }
  return added;
}

bool Ruleset::enforce() { return fd_ && landlock::restrict_self(fd_.get(), 0) == 0; }

}  // namespace tidewell_vsthost::platform::linux_sandbox
