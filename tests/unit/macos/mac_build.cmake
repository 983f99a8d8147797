# What a Mac's compiler sees, checked on Linux. A Mac builds with clang and Apple's libc++, which lacks
# parts of C++23 that GCC's library has and marks what each macOS version's copy of it offers, on a C
# library without Linux's own calls. So every source of every Mac target is compiled here as clang
# compiles it for that Mac (macos_libcxx.<arch>.*): --target=<arch>-apple-macos<deployment target>,
# LLVM's libc++ headers with the vendor availability marks switched on as Apple ships them (its own
# __config_site, adjusted at build time), glibc's headers for that processor without the GNU
# extensions (no _GNU_SOURCE: a call only glibc has does not compile), the project's warnings as
# errors, and the include path the source's room has in the macOS build. The helper's rooms are
# compiled for x86-64 at the helper's deployment target and for arm64 (macOS 11); the client library
# and every room of `tidewell` for both at the parent side's target. macos_libcxx.probe.* show that
# the marks and the missing extensions bite. And the same sources are scanned for interfaces only
# Linux has (macos_linux_only.*). What this cannot see: Apple's own C headers (glibc's stand in, with
# a few BSD locale declarations of ours in apple_libc/ that libc++ asks for on Apple systems), and
# Apple's libc++ being older than LLVM 19's (Xcode 15 ships libc++ 16/17).

find_program(TIDEWELL_MACOS_LIBCXX_CLANG NAMES clang++-19 DOC "clang++ 19, with libc++ 19, for the macOS libc++ check")
find_path(TIDEWELL_MACOS_LIBCXX_DIR __config_site PATHS /usr/lib/llvm-19/include/c++/v1 NO_DEFAULT_PATH
          DOC "LLVM's libc++ headers (libc++-19-dev)")
find_path(TIDEWELL_MACOS_GLIBC_X86_64 bits/wordsize.h PATHS /usr/include/x86_64-linux-gnu NO_DEFAULT_PATH
          DOC "glibc's x86-64 headers")
find_path(TIDEWELL_MACOS_GLIBC_ARM64 bits/wordsize.h PATHS /usr/aarch64-linux-gnu/include NO_DEFAULT_PATH
          DOC "glibc's arm64 headers (libc6-dev-arm64-cross)")
set(mac_clang "")
if(TIDEWELL_MACOS_LIBCXX_CLANG AND TIDEWELL_MACOS_LIBCXX_DIR AND TIDEWELL_MACOS_GLIBC_X86_64 AND TIDEWELL_MACOS_GLIBC_ARM64)
  set(mac_clang ${TIDEWELL_MACOS_LIBCXX_CLANG})
endif()
set(mac_missing "the macOS libc++ check needs clang++-19, libc++-19-dev and libc6-dev-arm64-cross (scripts/packages installs them)")

# libc++'s configuration with the availability marks on, written at build time from the installed one.
set(apple_site_dir ${PROJECT_BINARY_DIR}/tests/macos_libcxx/config)
if(mac_clang)
  add_custom_command(OUTPUT ${apple_site_dir}/__config_site
    COMMAND ${CMAKE_COMMAND} -E make_directory ${apple_site_dir}
    COMMAND ${CMAKE_COMMAND} -DFROM=${TIDEWELL_MACOS_LIBCXX_DIR}/__config_site -DTO=${apple_site_dir}/__config_site
            -P ${CMAKE_CURRENT_SOURCE_DIR}/apple_config_site.cmake
    DEPENDS ${TIDEWELL_MACOS_LIBCXX_DIR}/__config_site ${CMAKE_CURRENT_SOURCE_DIR}/apple_config_site.cmake
    COMMENT "libc++ configuration with Apple's availability marks")
  add_custom_target(tidewell_macos_libcxx_config ALL DEPENDS ${apple_site_dir}/__config_site)
endif()

# As the real build compiles them (C++23 without extensions, the project's warnings), for a Mac: only
# our configuration, our BSD locale declarations, libc++, clang's own headers and the C library, in
# that order. A Mac's headers show BSD and POSIX interfaces by default: _DEFAULT_SOURCE does the same
# with glibc's, and nothing GNU. Clang predefines __nonnull and __nullable for Apple targets (its
# nullability words); glibc's headers use the names for their own attribute macro. Apple's C headers
# (Availability.h) name the deployment target __MAC_OS_X_VERSION_MIN_REQUIRED, which libraries test
# (nlohmann-json leaves out its std::filesystem support below 10.15): defined as they define it.
set(libcxx_flags -nostdinc++ -nostdlibinc -std=c++23 -fsyntax-only -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -Werror -U__nonnull -U__nullable -D_DEFAULT_SOURCE
    -D__MAC_OS_X_VERSION_MIN_REQUIRED=__ENVIRONMENT_MAC_OS_X_VERSION_MIN_REQUIRED__
    -isystem ${apple_site_dir} -isystem ${CMAKE_CURRENT_SOURCE_DIR}/apple_libc -isystem ${TIDEWELL_MACOS_LIBCXX_DIR})
set(mac_arch_flags_x86_64 -idirafter ${TIDEWELL_MACOS_GLIBC_X86_64} -idirafter /usr/include)
set(mac_arch_flags_arm64 -idirafter ${TIDEWELL_MACOS_GLIBC_ARM64} -idirafter /usr/include)
# The processors and deployment targets of each kind of Mac target (see CMakeLists.txt).
set(helper_targets x86_64-apple-macosx${TIDEWELL_MACOS_HELPER_MIN} arm64-apple-macos${TIDEWELL_MACOS_ARM64_MIN})
set(parent_targets x86_64-apple-macosx${TIDEWELL_MACOS_PARENT_MIN} arm64-apple-macos${TIDEWELL_MACOS_ARM64_MIN})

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
    if(NOT dep MATCHES "^tidewell_([a-z0-9_]+)$" OR CMAKE_MATCH_1 IN_LIST seen)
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
set(helper_rooms utf8 posix proto bundle com module instance window controller helper)
set(mac_checked "")
foreach(room IN LISTS helper_rooms)
  get_target_property(sources tidewell_${room} SOURCES)
  if(room STREQUAL "helper")
    list(APPEND sources ${src}/helper/main.cpp)
  endif()
  set(sources_${room} ${sources})
endforeach()
file(GLOB sources_platform CONFIGURE_DEPENDS ${src}/platform/*.cpp ${src}/platform/macos/*.cpp)
file(GLOB sources_apple CONFIGURE_DEPENDS ${src}/apple/*.cpp)
list(APPEND helper_rooms apple platform)

foreach(room IN LISTS helper_rooms)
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
set(client_path "")
foreach(dir IN LISTS client_dirs)
  if(dir MATCHES "^\\$<BUILD_INTERFACE:(.*)>$")
    list(APPEND client_path -I${CMAKE_MATCH_1})
  endif()
endforeach()
set(includes_client ${client_path} -I${rooms}/apple)
list(APPEND mac_checked ${sources_client})

# `tidewell`: every room and main.cpp, each room with its own staged headers, those of the tools rooms
# it declares and the client library's (the client's Apple room is its own, not theirs). CLI11,
# nlohmann-json and libsndfile come from /usr/include, as Homebrew's from its prefix on a Mac.
set(parent_rooms client)
foreach(room common render scan edit params presets)
  tidewell_mac_rooms(tools_${room} rooms_seen)
  set(includes "")
  foreach(seen IN LISTS rooms_seen)
    if(NOT seen STREQUAL "client")  # not a staged room: its include path is the client's own
      list(APPEND includes -I${rooms}/${seen})
    endif()
  endforeach()
  set(includes_tools_${room} ${includes} ${client_path})
  get_target_property(sources_tools_${room} tidewell_tools_${room} SOURCES)
  list(APPEND parent_rooms tools_${room})
endforeach()
set(sources_tools_main ${src}/tools/main.cpp)
set(includes_tools_main ${includes_tools_render} ${includes_tools_scan} ${includes_tools_edit}
    ${includes_tools_params} ${includes_tools_presets})
list(APPEND parent_rooms tools_main)
foreach(room IN LISTS parent_rooms)
  list(APPEND mac_checked ${sources_${room}})
endforeach()

# tidewell_mac_compile(<target triple> <rooms>...): macos_libcxx.<arch>.<source> for every source of
# those rooms.
function(tidewell_mac_compile triple)
  string(REGEX MATCH "^[a-z0-9_]+" arch ${triple})
  foreach(room IN LISTS ARGN)
    foreach(source IN LISTS sources_${room})
      tidewell_compile_test(macos_libcxx.${arch} "${mac_clang}" "${mac_missing}" ${source}
                            --target=${triple} ${libcxx_flags} ${mac_arch_flags_${arch}} ${includes_${room}})
    endforeach()
  endforeach()
endfunction()

# The probes (probes/*.cpp): what the check must refuse, each as a Mac's compiler refuses it. A probe's
# first lines name its target (@HELPER@, @PARENT@, @ARM64@: the deployment targets) and what the
# compiler must say; `clean` says nothing and must compile (the flags themselves are sound).
file(GLOB probes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/probes/*.cpp)

# The result is the same in every build of this tree, so the sanitizer builds leave the compiling (a few
# minutes of processor time) to the others.
if(NOT TIDEWELL_SANITIZE)
  foreach(triple IN LISTS helper_targets)
    tidewell_mac_compile(${triple} ${helper_rooms})
  endforeach()
  foreach(triple IN LISTS parent_targets)
    tidewell_mac_compile(${triple} ${parent_rooms})
  endforeach()
  foreach(probe IN LISTS probes)
    get_filename_component(name ${probe} NAME_WE)
    file(STRINGS ${probe} lines LIMIT_COUNT 2)
    list(GET lines 0 target_line)
    list(GET lines 1 expect_line)
    string(REGEX REPLACE "^// target: " "" triple "${target_line}")
    string(REPLACE "@HELPER@" "${TIDEWELL_MACOS_HELPER_MIN}" triple "${triple}")
    string(REPLACE "@PARENT@" "${TIDEWELL_MACOS_PARENT_MIN}" triple "${triple}")
    string(REPLACE "@ARM64@" "${TIDEWELL_MACOS_ARM64_MIN}" triple "${triple}")
    string(REGEX REPLACE "^// expect: ?" "" expected "${expect_line}")
    string(REGEX MATCH "^[a-z0-9_]+" arch ${triple})
    if(mac_clang)
      add_test(NAME macos_libcxx.probe.${name}
               COMMAND ${mac_clang} --target=${triple} ${libcxx_flags} ${mac_arch_flags_${arch}} -I${rooms}/apple ${probe})
      if(expected)
        set_tests_properties(macos_libcxx.probe.${name} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
      endif()
    else()
      add_test(NAME macos_libcxx.probe.${name} COMMAND ${CMAKE_COMMAND} -E echo "${mac_missing}")
      set_tests_properties(macos_libcxx.probe.${name} PROPERTIES WILL_FAIL ON)
    endif()
    set_tests_properties(macos_libcxx.probe.${name} PROPERTIES LABELS "macos;unit")
  endforeach()
endif()
if(NOT mac_clang AND NOT TIDEWELL_SANITIZE)
  message(WARNING "${mac_missing}: the macOS libc++ check will fail")
endif()

# --- No Linux-only interface in what a Mac compiles: its sources (the client's Linux file is not among
# them) and the headers of the same rooms, the seam's and the VST 3 declarations included.
file(GLOB_RECURSE mac_headers CONFIGURE_DEPENDS ${src}/helper/*.hpp ${src}/apple/*.hpp ${src}/platform/macos/*.hpp
     ${src}/posix/*.hpp ${src}/proto/*.hpp ${src}/utf8/*.hpp ${src}/bundle/*.hpp ${src}/client/*.hpp ${src}/vst3/*.hpp
     ${src}/tools/*.hpp)
file(GLOB seam_headers CONFIGURE_DEPENDS ${src}/platform/*.hpp)
add_test(NAME macos_linux_only.mac_sources
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/linux_only.sh ${mac_checked} ${mac_headers} ${seam_headers})
add_test(NAME macos_linux_only.scan_self_test COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/linux_only.sh --self-test)
set_tests_properties(macos_linux_only.mac_sources macos_linux_only.scan_self_test PROPERTIES LABELS "macos;unit")
