#pragma once
// EffectInfo: one audio effect class listed from a bundle, as plain texts (valid UTF-8): what a scan line
// carries. A value type; lists of them keep the factory's class order and outlive the module.
// Self-contained, because the client library installs it for parents.

#include <string>

namespace tidewell_vsthost {

struct EffectInfo {
  std::string path;    // the bundle path exactly as given
  std::string cid;     // 32 upper-case hex digits
  std::string name;
  std::string vendor;  // the class's vendor, else the factory's, else empty
  std::string kinds;   // sub-categories as written, "|"-separated

  friend bool operator==(const EffectInfo&, const EffectInfo&) = default;
};

}  // namespace tidewell_vsthost
