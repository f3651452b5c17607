# Checks that every source file includes only the folders its layer may use.
#   cmake -DROOT=<source tree> -P check_includes.cmake
# Each top folder holding sources must appear in the table below; a new folder fails the
# check until it is given its row.

# Controller folders: each builds on core/ and platform/ and on nothing else.
set(controller_folders account cart catalog shell ar media)

set(allowed_platform platform)
set(allowed_core platform core)
foreach(f ${controller_folders})
  set(allowed_${f} platform core ${f})
endforeach()
# The app wires every folder together; the embedded shop is part of it.
set(allowed_app platform core ${controller_folders} app server)
# The server is a program of its own: its includes are relative to server/; it packs its
# demo bundles with the bundle tool.
set(allowed_server server tools)
# Tools build on the platform (the bundle tool writes the platform's bundle format).
set(allowed_tools platform tools)
# Packaging tools draw and describe the installed app; they use no project code.
set(allowed_packaging packaging)
set(allowed_tests ANY)
set(allowed_bench ANY)
# Fuzz targets reach whatever parses outside input, like the tests do.
set(allowed_fuzz ANY)

set(top_folders platform core ${controller_folders} app server packaging tools tests bench fuzz)

if(NOT ROOT)
  message(FATAL_ERROR "pass -DROOT=<source tree>")
endif()

file(GLOB entries RELATIVE ${ROOT} ${ROOT}/*)
set(problems "")
foreach(folder ${entries})
  if(NOT IS_DIRECTORY ${ROOT}/${folder} OR folder MATCHES "^(\\.|build)")
    continue()
  endif()
  file(GLOB_RECURSE sources ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.hpp ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.cc)
  if(NOT sources)
    continue()
  endif()
  if(NOT DEFINED allowed_${folder})
    list(APPEND problems "${folder}/: a folder with sources that the layer table does not list")
    continue()
  endif()
  if(allowed_${folder} STREQUAL "ANY")
    continue()
  endif()
  foreach(file ${sources})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    file(RELATIVE_PATH shown ${ROOT} ${file})
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" target "${line}")
      string(REGEX MATCH "^[^/]+" first "${target}")
      if(NOT target MATCHES "/")
        continue()  # a file beside this one
      endif()
      list(FIND top_folders "${first}" is_top)
      if(is_top EQUAL -1)
        continue()  # relative to the folder itself (server/api/...) or a system header
      endif()
      list(FIND allowed_${folder} "${first}" ok)
      if(ok EQUAL -1)
        list(JOIN allowed_${folder} ", " may)
        list(APPEND problems "${shown}: includes \"${target}\" (${folder}/ may include ${may})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "include rule broken:\n  ${text}")
endif()
message(STATUS "every include follows the layers")
