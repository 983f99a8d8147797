// target: arm64-apple-macos@ARM64@
// expect: undeclared identifier 'pipe2'
#include <fcntl.h>
#include <unistd.h>
int f(int* fds) { return pipe2(fds, O_CLOEXEC); }
