# nmclib_entry_points(OUT): the names of the controller library's entry points, in their order, as
# the one list in controller/nmclib_entry_points.h gives them (its X(...) lines).
# Used at configure time and by CheckNmclibExports.cmake after a library is built.
set(NMCLIB_ENTRY_POINTS_HEADER ${CMAKE_CURRENT_LIST_DIR}/../controller/nmclib_entry_points.h)
function(nmclib_entry_points out)
    # Read whole: the list's lines end in a backslash, which would escape file(STRINGS)'s separators.
    file(READ ${NMCLIB_ENTRY_POINTS_HEADER} text)
    # As the C preprocessor reads it: "X (" as well as "X(", and the name on the next line.
    string(REGEX MATCHALL "\n[ \t]*X[ \t]*\\([^,]+,[ \t\\\n]*[A-Za-z_][A-Za-z0-9_]*" entries
        "${text}")
    set(names)
    foreach(entry IN LISTS entries)
        string(REGEX REPLACE ".*,[ \t\\\n]*" "" name "${entry}")
        list(APPEND names ${name})
    endforeach()
    if(NOT names)
        message(FATAL_ERROR "No entry points found in ${NMCLIB_ENTRY_POINTS_HEADER}")
    endif()
    set(${out} ${names} PARENT_SCOPE)
endfunction()
