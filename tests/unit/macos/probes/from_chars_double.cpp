// target: x86_64-apple-macosx@PARENT@
// expect: call to deleted function 'from_chars'
// libc++ has no from_chars for floating point.
#include <charconv>
double f(const char* p) {
  double d = 0;
  std::from_chars(p, p + 1, d);
  return d;
}
