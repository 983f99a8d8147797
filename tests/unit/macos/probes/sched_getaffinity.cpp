// target: arm64-apple-macos@ARM64@
// expect: undeclared identifier 'sched_getaffinity'
// Linux only.
#include <sched.h>
int f() { return sched_getaffinity(0, 0, nullptr); }
