# What a Mac's compiler sees, checked on Linux. A Mac builds with clang and LLVM's C++ library
# (libc++), which lacks parts of C++23 that GCC's library has, on a C library without Linux's own
# calls. So every source the macOS build compiles is compiled here with clang and libc++, warnings as
# errors, with the include path its room has in that build (macos_libcxx.*); and the same sources are
# scanned for interfaces only Linux has (macos_linux_only.*). What this cannot see: Apple's C headers
# (the C library here is glibc) and libc++'s availability marks for the deployment target, which
# clang applies only when it compiles for macOS itself.

find_program(TIDEWELL_MACOS_LIBCXX_CLANG NAMES clang++-19 DOC "clang++ 19, with libc++ 19, for the macOS libc++ check")
# As the real build compiles them (CMAKE_CXX_STANDARD 23 without extensions, the project's warnings).
set(libcxx_flags -stdlib=libc++ -std=c++23 -fsyntax-only -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -Werror)

# tidewell_mac_rooms(<room> <out>): the rooms whose staged headers <room>'s sources see in the macOS
# build: its own and, through the dependencies src/CMakeLists.txt declares, those of the rooms below
# it. There the platform room depends publicly on the Apple room, so whoever sees the one sees both;
# the platform room's own sources also see the macOS layer's headers.
function(tidewell_mac_rooms room out)
  set(seen ${room})
  get_target_property(type tidewell_${room} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(todo tidewell_${room} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(todo tidewell_${room} LINK_LIBRARIES)
  endif()
  while(todo)
    list(POP_FRONT todo dep)
    if(NOT dep MATCHES "^tidewell_([a-z0-9]+)$" OR CMAKE_MATCH_1 IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${CMAKE_MATCH_1})
    get_target_property(more ${dep} INTERFACE_LINK_LIBRARIES)
    if(more)
      list(APPEND todo ${more})
    endif()
  endwhile()
  if(room STREQUAL "platform")
    list(APPEND seen platform_macos)
  endif()
  if("platform" IN_LIST seen)
    list(APPEND seen apple)
  endif()
  list(REMOVE_DUPLICATES seen)
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

set(src ${PROJECT_SOURCE_DIR}/src)
# room -> its sources in the macOS build: the shared rooms as src/CMakeLists.txt gives them, the helper
# with its process entry, the macOS platform layer, the Apple room's own source.
set(mac_checked "")
foreach(room utf8 posix proto com module instance window controller helper)
  get_target_property(sources tidewell_${room} SOURCES)
  if(room STREQUAL "helper")
    list(APPEND sources ${src}/helper/main.cpp)
  endif()
  set(sources_${room} ${sources})
endforeach()
file(GLOB sources_platform CONFIGURE_DEPENDS ${src}/platform/*.cpp ${src}/platform/macos/*.cpp)
file(GLOB sources_apple CONFIGURE_DEPENDS ${src}/apple/*.cpp)

foreach(room utf8 posix proto apple platform com module instance window controller helper)
  tidewell_mac_rooms(${room} rooms_seen)
  set(includes "")
  foreach(seen IN LISTS rooms_seen)
    list(APPEND includes -I${rooms}/${seen})
  endforeach()
  set(includes_${room} ${includes})
  list(APPEND mac_checked ${sources_${room}})
endforeach()

# The client library: Apple's selection of its sources, with the include path the client target has
# (its own headers, the version header the build writes, proto and vst3) and, as on a Mac, the Apple room.
tidewell_client_sources(sources_client apple)
get_target_property(client_dirs tidewell_client INCLUDE_DIRECTORIES)
set(includes_client "")
foreach(dir IN LISTS client_dirs)
  if(dir MATCHES "^\\$<BUILD_INTERFACE:(.*)>$")
    list(APPEND includes_client -I${CMAKE_MATCH_1})
  endif()
endforeach()
list(APPEND includes_client -I${rooms}/apple)
list(APPEND mac_checked ${sources_client})

# The result is the same in every build of this tree, so the sanitizer builds leave the compiling (about
# a minute and a half of processor time) to the others.
if(NOT TIDEWELL_SANITIZE)
  foreach(room utf8 posix proto apple platform com module instance window controller helper client)
    foreach(source IN LISTS sources_${room})
      tidewell_compile_test(macos_libcxx "${TIDEWELL_MACOS_LIBCXX_CLANG}"
                            "the macOS libc++ check needs clang++-19 and libc++-19-dev (scripts/packages installs them)"
                            ${source} ${libcxx_flags} ${includes_${room}})
    endforeach()
  endforeach()
endif()
if(NOT TIDEWELL_MACOS_LIBCXX_CLANG AND NOT TIDEWELL_SANITIZE)
  message(WARNING "No clang++-19: the macOS libc++ check will fail (install clang-19 and libc++-19-dev)")
endif()

# --- No Linux-only interface in what a Mac compiles: its sources (the client's Linux file is not among
# them) and the headers of the same rooms, the seam's and the VST 3 declarations included.
file(GLOB_RECURSE mac_headers CONFIGURE_DEPENDS ${src}/helper/*.hpp ${src}/apple/*.hpp ${src}/platform/macos/*.hpp
     ${src}/posix/*.hpp ${src}/proto/*.hpp ${src}/utf8/*.hpp ${src}/client/*.hpp ${src}/vst3/*.hpp)
file(GLOB seam_headers CONFIGURE_DEPENDS ${src}/platform/*.hpp)
add_test(NAME macos_linux_only.mac_sources
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/linux_only.sh ${mac_checked} ${mac_headers} ${seam_headers})
add_test(NAME macos_linux_only.scan_self_test COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/linux_only.sh --self-test)
set_tests_properties(macos_linux_only.mac_sources macos_linux_only.scan_self_test PROPERTIES LABELS "macos;unit")
