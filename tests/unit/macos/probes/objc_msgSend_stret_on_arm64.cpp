// target: arm64-apple-macos@ARM64@
// expect: no member named 'objc_msgSend_stret'
// Apple silicon's runtime has no such sender: every result comes through objc_msgSend.
#include "apple/objc_runtime.hpp"
void* f() { return reinterpret_cast<void*>(&tidewell_vsthost::apple::objc_msgSend_stret); }
