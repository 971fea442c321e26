# nmclib_library(TARGET OUTPUT_NAME NAME OUTPUT_DIRECTORY DIR SOURCES ... [DEFINITIONS ...])
#
# A shared library in the controller library's place, built against the one declaration of its
# entry points. OUTPUT_NAME is the bare name: "nmclib" gives libnmclib.so on Linux and nmclib.dll
# on Windows, where the entry points are exported undecorated ("NmcInit", not "NmcInit@8") as the
# binding looks them up.
function(nmclib_library target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT_NAME;OUTPUT_DIRECTORY" "SOURCES;DEFINITIONS")
    add_library(${target} SHARED ${arg_SOURCES})
    target_link_libraries(${target} PRIVATE nmclib_api)
    target_compile_definitions(${target} PRIVATE ${arg_DEFINITIONS})
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME ${arg_OUTPUT_NAME}
        LIBRARY_OUTPUT_DIRECTORY ${arg_OUTPUT_DIRECTORY}
        RUNTIME_OUTPUT_DIRECTORY ${arg_OUTPUT_DIRECTORY})
    if(WIN32)
        set_target_properties(${target} PROPERTIES PREFIX "")
        target_link_options(${target} PRIVATE -Wl,--kill-at)
    elseif(NOT arg_OUTPUT_NAME STREQUAL "nmclib")
        set_target_properties(${target} PROPERTIES PREFIX "")
    endif()
endfunction()
