// target: x86_64-apple-macosx@HELPER@
// expect:
// Compiles: the flags themselves are sound, and what the helper's target has is not refused.
#include <unistd.h>

#include <charconv>
#include <optional>
#include <sstream>
#include <variant>

int f(const char* p) {
  int i = 0;
  std::from_chars(p, p + 1, i);
  std::ostringstream o;
  o << 1.5;
  std::optional<int> x(i);
  std::variant<int, long> v(3L);
  return *x + std::get<1>(v) > 0 ? static_cast<int>(o.str().size()) : ::getpid();
}
