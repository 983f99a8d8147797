# What a macOS build needs of its compiler: Apple clang with its own C++ library (libc++), so that the
# helper needs nothing on the Macs it goes to but the system's libraries.

# GCC (its libstdc++) and other clangs (their own libc++) would tie the programs to libraries the
# system does not have.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "AppleClang")
  message(FATAL_ERROR
    "${CMAKE_CXX_COMPILER} is ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}, not Apple clang. "
    "Build with Xcode 15 or newer (or its command line tools): cmake --preset macos, or "
    "CXX=/usr/bin/clang++ with a fresh build folder.")
endif()

# std::expected, which the platform seam returns, came with the libc++ of Xcode 15. Say so at configure
# time rather than deep in a build. (The check compiles with the project's C++ standard.)
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([=[
#include <expected>
int main() {
  std::expected<int, int> e = 0;
  return *e;
}
]=] TIDEWELL_HAS_STD_EXPECTED)
if(NOT TIDEWELL_HAS_STD_EXPECTED)
  message(FATAL_ERROR
    "Apple clang ${CMAKE_CXX_COMPILER_VERSION} has no std::expected (C++23): Xcode 15 or newer is needed.")
endif()
