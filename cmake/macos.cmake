# What a macOS build needs of its compiler and how the helper is linked there.

# The platform seam hands work between threads as std::move_only_function, which Apple's libc++ does
# not provide yet; GCC's libstdc++ does. Say so at configure time rather than deep in a build.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-std=c++23")
check_cxx_source_compiles([=[
#include <expected>
#include <functional>
int main() {
  std::move_only_function<int()> f = [] { return 0; };
  std::expected<int, int> e = f();
  return *e;
}
]=] TIDEWELL_HAS_CXX23_LIBRARY)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT TIDEWELL_HAS_CXX23_LIBRARY)
  message(FATAL_ERROR
    "${CMAKE_CXX_COMPILER} lacks std::move_only_function or std::expected (C++23). "
    "Build with Homebrew's GCC: brew install gcc, then CXX=g++-15 cmake --preset macos "
    "(with a fresh build folder).")
endif()

# The helper goes to Macs without GCC's libraries: its C++ runtime is linked in.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_link_options(-static-libstdc++)
endif()
