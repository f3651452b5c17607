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

# The platform's own order, from the bottom: a platform folder may include the folders of
# the rows below its own, and none above. The scene and the loop still need each other (a
# behaviour reaches its app context, which owns the scenes), so they share a row and may
# include each other; every other row's folders stay apart.
set(platform_rows
  "util"
  "net|net/records|store|archive|bundle_format"
  "pictures"
  "scene+loop"
  "media|render|links|widgets|bundles|ar/session"
  "media/decoders|gfx|payment"
  "gallery|input|physics|ar/tracking|accessibility"
  "desktop|automation")
set(rank 0)
foreach(row ${platform_rows})
  math(EXPR rank "${rank} + 1")
  string(REGEX REPLACE "[|+]" ";" members "${row}")
  foreach(m ${members})
    set(platform_rank_${m} ${rank})
    # Folders joined by "+" may include each other.
    if(row MATCHES "\\+")
      set(platform_knot_${m} ${rank})
    endif()
  endforeach()
endforeach()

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
    # Both spellings: "cart/click.h" and <cart/click.h>.
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
    file(RELATIVE_PATH shown ${ROOT} ${file})
    get_filename_component(dir ${file} DIRECTORY)
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*" "\\1" target "${line}")
      if(target MATCHES "^\\.\\./" OR target MATCHES "/\\.\\./")
        # A path up from this file ("../cart/click.h"): judged by where it lands.
        get_filename_component(landed "${target}" ABSOLUTE BASE_DIR ${dir})
        file(RELATIVE_PATH target ${ROOT} ${landed})
        if(target MATCHES "^\\.\\.")
          continue()  # outside the tree
        endif()
      endif()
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
        continue()
      endif()
      if(folder STREQUAL "platform" AND first STREQUAL "platform")
        # Within the platform: the including folder's row must lie above the included one's.
        file(RELATIVE_PATH from_dir ${ROOT}/platform ${dir})
        get_filename_component(to_dir "${target}" DIRECTORY)
        string(REGEX REPLACE "^platform/?" "" to_dir "${to_dir}")
        if(from_dir STREQUAL to_dir)
          continue()
        endif()
        foreach(d from_dir to_dir)
          if(NOT DEFINED platform_rank_${${d}})
            list(APPEND problems "platform/${${d}}/: a platform folder that the platform's order does not list")
            set(${d} "")
          endif()
        endforeach()
        if(from_dir STREQUAL "" OR to_dir STREQUAL "")
          continue()
        endif()
        if(DEFINED platform_knot_${from_dir} AND DEFINED platform_knot_${to_dir}
           AND platform_knot_${from_dir} EQUAL platform_knot_${to_dir})
          continue()
        endif()
        if(NOT platform_rank_${from_dir} GREATER platform_rank_${to_dir})
          list(APPEND problems "${shown}: includes \"${target}\" (platform/${from_dir}/ comes below platform/${to_dir}/ in the platform's order)")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(REMOVE_DUPLICATES problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "include rule broken:\n  ${text}")
endif()
message(STATUS "every include follows the layers")
