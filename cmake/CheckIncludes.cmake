# Checks that the sources of one library include only headers of that library and of
# the libraries it links (the layering its folder's README states).
#
#   cmake -DLIBRARY=name -DSOURCES_FILE=file -DALLOWED_FILE=file -DSTAMP=file -P CheckIncludes.cmake
#
# SOURCES_FILE lists the library's sources (absolute paths), ALLOWED_FILE the headers it
# may include, as they are written in an include ("device/ProbeAdapter.h"). Includes
# without a folder (generated form headers, the version header) and system headers are
# not checked. On a violation the build stops with every offending line.
cmake_minimum_required(VERSION 3.16)
foreach(var LIBRARY SOURCES_FILE ALLOWED_FILE)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "CheckIncludes: ${var} is not set")
    endif()
endforeach()

file(STRINGS "${SOURCES_FILE}" sources)
file(STRINGS "${ALLOWED_FILE}" allowed)

set(violations)
foreach(source IN LISTS sources)
    if(NOT EXISTS "${source}")
        continue()
    endif()
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/[^\"]+\"")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
        if(NOT header IN_LIST allowed)
            list(APPEND violations "${source}: includes \"${header}\", which ${LIBRARY} may not use")
        endif()
    endforeach()
endforeach()

if(violations)
    # Each on a line of its own, unwrapped, then the failure.
    foreach(violation IN LISTS violations)
        message("Layering: ${violation}")
    endforeach()
    message(FATAL_ERROR "Layering: ${LIBRARY} includes what it may not use (see the README of its folder)")
endif()
if(DEFINED STAMP)
    file(TOUCH "${STAMP}")
endif()
