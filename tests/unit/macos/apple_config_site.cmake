# cmake -DFROM=<libc++'s __config_site> -DTO=<file> -P apple_config_site.cmake
# Writes libc++'s own build configuration with its vendor availability marks switched on, as Apple
# ships it: LLVM's libc++ for Linux is configured with them off, so a compile for macOS would not see
# which parts of the library a deployment target lacks. Fails when the setting is not found, so that a
# libc++ that names it differently cannot leave the check quietly without its marks.
file(READ ${FROM} site)
set(off "#define _LIBCPP_HAS_NO_VENDOR_AVAILABILITY_ANNOTATIONS")
string(FIND "${site}" "${off}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${FROM} does not switch the availability marks off as expected (${off})")
endif()
string(REPLACE "${off}" "/* vendor availability marks on, as on Apple systems */" site "${site}")
file(WRITE ${TO}.new "${site}")
file(RENAME ${TO}.new ${TO})
