# cmake -DLIBRARY=FILE -DOBJDUMP=TOOL -DTABLE=-T|-p [-DLACKING=NAME,...] -P CheckNmclibExports.cmake
#
# Fails when the built library does not export, under its exact name, every entry point of the
# list but those that it lacks on purpose, or when it exports one of those. Run after each build of
# a library in the controller library's place, so that a library of ours that misses an entry point
# fails to build rather than at the panel's first call of it.
include(${CMAKE_CURRENT_LIST_DIR}/NmclibEntryPoints.cmake)
nmclib_entry_points(expected)
string(REPLACE "," ";" lacking "${LACKING}")

# A shared object's dynamic symbols, or a DLL's export table.
execute_process(COMMAND ${OBJDUMP} ${TABLE} ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE failed
    ERROR_VARIABLE error)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} could not read ${LIBRARY}: ${error}")
endif()
set(exported)
# ELF: "0000000000001139 g    DF .text	000000000000000b  Base        NmcInit", *UND* for imports.
string(REGEX MATCHALL "\n[0-9a-f]+ [^\n]* DF [^\n]*" functions "${dump}")
foreach(line IN LISTS functions)
    if(NOT line MATCHES "\\*UND\\*" AND line MATCHES "([^ \t]+)$")
        list(APPEND exported ${CMAKE_MATCH_1})
    endif()
endforeach()
# PE, the export table's name pointers: "	[   0] NmcGetModType"
string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [A-Za-z0-9_@?$.]+" names "${dump}")
foreach(line IN LISTS names)
    string(REGEX REPLACE ".*\\] " "" name "${line}")
    list(APPEND exported ${name})
endforeach()

set(problems)
foreach(name IN LISTS expected)
    list(FIND exported ${name} found)
    list(FIND lacking ${name} omitted)
    if(found EQUAL -1 AND omitted EQUAL -1)
        list(APPEND problems "does not export ${name}")
    elseif(NOT found EQUAL -1 AND NOT omitted EQUAL -1)
        list(APPEND problems "exports ${name}, which it is meant to lack")
    endif()
endforeach()
foreach(name IN LISTS lacking)
    list(FIND expected ${name} known)
    if(known EQUAL -1)
        list(APPEND problems "is meant to lack ${name}, which is not an entry point")
    endif()
endforeach()
if(problems)
    list(JOIN problems "; " problems)
    message(FATAL_ERROR "${LIBRARY} ${problems} (entry points: controller/nmclib_entry_points.h)")
endif()
