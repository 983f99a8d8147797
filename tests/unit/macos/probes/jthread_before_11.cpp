// target: x86_64-apple-macosx@PARENT@
// expect: no member named 'jthread' in namespace 'std'
// Apple's libc++ offers no std::jthread where its stop tokens' atomic waits are unavailable (before
// macOS 11), and Xcode 15's none at all.
#include <thread>
void f() { std::jthread t([] {}); }
