# The project's warnings, set on each of its own targets (never as directory-wide flags, so nothing
# built beside this tree, and no consumer of the installed library, gets them).
set(TIDEWELL_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(TIDEWELL_WERROR)
  list(APPEND TIDEWELL_WARNINGS -Werror)
endif()

# tidewell_warnings(<dir>): every target that compiles code, defined in <dir> or below it, gets the
# warnings, privately. Called once, at the end of the top-level file, when every target exists.
function(tidewell_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${target} PRIVATE ${TIDEWELL_WARNINGS})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    tidewell_warnings(${subdir})
  endforeach()
endfunction()
