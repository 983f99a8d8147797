#pragma once
// The one extra interface the platform gives the host application and the editor frame;
// kNoInterface where it has none.

#include "vst3/types.hpp"

namespace tidewell_vsthost::platform {

// Any thread may ask; on a match one reference is added for the caller and *obj receives the object.
vst3::tresult query_platform_interface(const char* iid, void** obj) noexcept;

}  // namespace tidewell_vsthost::platform
