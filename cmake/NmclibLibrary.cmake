# nmclib_library(TARGET OUTPUT_NAME NAME OUTPUT_DIRECTORY DIR SOURCES ... [DEFINITIONS ...]
#                [LACKING ENTRY_POINT...])
#
# A shared library in the controller library's place, built against the one declaration of its
# entry points. OUTPUT_NAME is the bare name: "nmclib" gives libnmclib.so on Linux and nmclib.dll
# on Windows, where the entry points are exported undecorated ("NmcInit", not "NmcInit@8") as the
# binding looks them up.
#
# After each build the library's exports are checked against the list of entry points
# (CheckNmclibExports.cmake): a library that lacks one fails to build. A test library that lacks
# some on purpose names them in LACKING; it is then built with OMIT_<name> defined for each, and
# the check holds it to exporting all the others and none of those.
include(${CMAKE_CURRENT_LIST_DIR}/NmclibEntryPoints.cmake)
nmclib_entry_points(NMCLIB_ENTRY_POINTS)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${NMCLIB_ENTRY_POINTS_HEADER})

function(nmclib_library target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT_NAME;OUTPUT_DIRECTORY"
        "SOURCES;DEFINITIONS;LACKING")
    add_library(${target} SHARED ${arg_SOURCES})
    target_link_libraries(${target} PRIVATE nmclib_api)
    list(TRANSFORM arg_LACKING PREPEND OMIT_ OUTPUT_VARIABLE omitted)
    target_compile_definitions(${target} PRIVATE ${arg_DEFINITIONS} ${omitted})
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME ${arg_OUTPUT_NAME}
        LIBRARY_OUTPUT_DIRECTORY ${arg_OUTPUT_DIRECTORY}
        RUNTIME_OUTPUT_DIRECTORY ${arg_OUTPUT_DIRECTORY}
        # A DLL's import library beside it, so that libraries of the same name in one CMake folder
        # (the loader's cases) do not write the same file.
        ARCHIVE_OUTPUT_DIRECTORY ${arg_OUTPUT_DIRECTORY})
    if(WIN32)
        set_target_properties(${target} PROPERTIES PREFIX "")
        target_link_options(${target} PRIVATE -Wl,--kill-at)
    elseif(NOT arg_OUTPUT_NAME STREQUAL "nmclib")
        set_target_properties(${target} PROPERTIES PREFIX "")
    endif()
    list(JOIN arg_LACKING "," lacking)
    # objdump -p shows a DLL's export table, -T a shared object's dynamic symbols.
    if(WIN32)
        set(table -p)
    else()
        set(table -T)
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${target}> -DOBJDUMP=${CMAKE_OBJDUMP}
            -DTABLE=${table} -DLACKING=${lacking}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckNmclibExports.cmake
        VERBATIM)
endfunction()
