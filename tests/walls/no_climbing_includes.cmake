# Fails when a quoted include anywhere in the tree climbs with "..": every file names what it includes
# by its path in a room (or beside itself), so the rooms' walls cannot be walked around.
# Run as: cmake -DROOT=<source dir> -P no_climbing_includes.cmake
set(found "")
foreach(folder src tests fuzz bench examples)
  file(GLOB_RECURSE files ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.hpp ${ROOT}/${folder}/*.h
                          ${ROOT}/${folder}/*.mm ${ROOT}/${folder}/*.c)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*\\.\\.[^\"]*\"")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH name ${ROOT} ${file})
      string(APPEND found "\n  ${name}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "quoted includes that climb with \"..\" (name the header by its room path):${found}")
endif()
