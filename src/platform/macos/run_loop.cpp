// macOS gives host objects no extra interface: the run loop lent to plug-ins is a Linux interface
// (macOS editors run inside the application's own loop).

#include "platform/run_loop.hpp"

namespace tidewell_vsthost::platform {

vst3::tresult query_platform_interface(const char*, void**) noexcept {
  return vst3::kNoInterface;  // the caller's pointer is left as it was
}

}  // namespace tidewell_vsthost::platform
