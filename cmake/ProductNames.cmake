# The names under which the panel is installed and found, defined once: the packaging uses these
# variables, and the program's report of a library that cannot be bound reads the same names from
# product_names.h, which kestravo_product_names_header() writes from them.
set(KESTRAVO_DISPLAY_NAME "Kestravo Example")
set(KESTRAVO_PACKAGE_NAME kestravo-example)
# The simulated launcher: its program, and its menu entry on a Linux desktop
# (data/org.kestravo.KestravoExample.Simulated.desktop.in).
set(KESTRAVO_SIMULATED_LAUNCHER kestravo-example-simulated${CMAKE_EXECUTABLE_SUFFIX})
set(KESTRAVO_SIMULATED_NAME "${KESTRAVO_DISPLAY_NAME} (simulated controller)")

if(WIN32)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(KESTRAVO_WINDOWS_BITS 64)
        set(KESTRAVO_OTHER_BITS 32)
    else()
        set(KESTRAVO_WINDOWS_BITS 32)
        set(KESTRAVO_OTHER_BITS 64)
    endif()
    # Each architecture has its own installer and zip, kestravo-example-VERSION-winBITS.exe and
    # .zip, and its own Start-menu links, which name the architecture.
    set(KESTRAVO_PACKAGE_FILE_NAME
        ${KESTRAVO_PACKAGE_NAME}-${PROJECT_VERSION}-win${KESTRAVO_WINDOWS_BITS})
    set(KESTRAVO_OTHER_PACKAGE_FILE_NAME
        ${KESTRAVO_PACKAGE_NAME}-${PROJECT_VERSION}-win${KESTRAVO_OTHER_BITS})
    set(KESTRAVO_ARCH_NAME "${KESTRAVO_DISPLAY_NAME} (${KESTRAVO_WINDOWS_BITS}-bit)")
    set(KESTRAVO_SIMULATED_MENU_NAME
        "${KESTRAVO_DISPLAY_NAME} (${KESTRAVO_WINDOWS_BITS}-bit, simulated controller)")
    set(KESTRAVO_SIMULATED_MENU "the Start menu")
else()
    # No other architecture's package to name on Linux.
    set(KESTRAVO_OTHER_PACKAGE_FILE_NAME "")
    set(KESTRAVO_SIMULATED_MENU_NAME "${KESTRAVO_SIMULATED_NAME}")
    set(KESTRAVO_SIMULATED_MENU "the applications menu")
endif()

# kestravo_product_names_header(FOLDER)
# Writes FOLDER/product_names.h from the variables above, each as the text of a C++ string
# literal: a backslash or a double quote in a name is escaped, so that it reads as itself.
function(kestravo_product_names_header folder)
    foreach(name KESTRAVO_SIMULATED_LAUNCHER KESTRAVO_SIMULATED_MENU_NAME KESTRAVO_SIMULATED_MENU
                 KESTRAVO_OTHER_PACKAGE_FILE_NAME)
        string(REPLACE "\\" "\\\\" text "${${name}}")
        string(REPLACE "\"" "\\\"" ${name} "${text}")
    endforeach()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/product_names.h.in ${folder}/product_names.h @ONLY)
endfunction()
