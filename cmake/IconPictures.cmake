# kestravo_icon_pictures(OUT_VAR FOLDER SIZE...)
# The panel's icon, data/'s SVG, rendered at build time as square pictures FOLDER/SIZE.png, for
# the programs' resources: the toolkit may have no SVG support at run time, and Windows' icon
# files hold pictures. OUT_VAR gets their paths, in the order of the sizes.
find_program(KESTRAVO_RSVG_CONVERT rsvg-convert REQUIRED)
set(KESTRAVO_ICON_SVG ${PROJECT_SOURCE_DIR}/data/org.kestravo.KestravoExample.svg)

function(kestravo_icon_pictures out folder)
    set(pictures)
    foreach(size IN LISTS ARGN)
        set(picture ${folder}/${size}.png)
        add_custom_command(OUTPUT ${picture}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
            COMMAND ${KESTRAVO_RSVG_CONVERT} --width=${size} --height=${size} --output=${picture}
                ${KESTRAVO_ICON_SVG}
            # rcc gives the pictures the build's date as their time.
            DEPENDS ${KESTRAVO_ICON_SVG} ${KESTRAVO_SOURCE_DATE_FILE} VERBATIM)
        list(APPEND pictures ${picture})
    endforeach()
    set(${out} ${pictures} PARENT_SCOPE)
endfunction()
