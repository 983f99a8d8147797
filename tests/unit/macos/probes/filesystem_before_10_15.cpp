// target: x86_64-apple-macosx@HELPER@
// expect: is unavailable: introduced in macOS 10.15
// The helper's deployment target has no std::filesystem.
#include <filesystem>
bool f() {
  std::error_code e;
  return std::filesystem::canonical("/", e).empty();
}
