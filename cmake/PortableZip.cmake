# Makes the portable panel: the tree that the installer packs, with a README.txt, in one top
# folder of a zip, CPACK_PACKAGE_FILE_NAME.zip beside the installer. CPack runs this script (one of
# CPACK_PRE_BUILD_SCRIPTS) once it has installed that tree into its staging folder,
# CPACK_TEMPORARY_DIRECTORY; CPACK_KESTRAVO_PORTABLE_ZIP=OFF leaves the zip out.
#
# The same tree gives the same bytes, whatever the build folder, the time and the umask: every
# entry has the time SOURCE_DATE_EPOCH (else the time of the source's last commit), read as UTC;
# the entries come in the order of their names, files only, with fixed permissions (0644) and no
# extra fields (owners, access times) of the build machine.
if(NOT CPACK_KESTRAVO_PORTABLE_ZIP)
    return()
endif()
if(NOT CPACK_KESTRAVO_ZIP_TOOL)
    message(FATAL_ERROR "The portable zip needs the program zip (scripts/install-deps.sh installs it)")
endif()
set(TOP ${CPACK_PACKAGE_FILE_NAME})
set(ZIP ${CPACK_PACKAGE_DIRECTORY}/${TOP}.zip)
set(SOURCE_DIR ${CPACK_KESTRAVO_SOURCE_DIR})
set(ZIP_TOOL ${CPACK_KESTRAVO_ZIP_TOOL})

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
    execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct
        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
    if(failed OR NOT epoch)
        # Not a git checkout: the earliest time that a zip entry can carry.
        set(epoch 315532800)
    endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${epoch}")
endif()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
    if(failed)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "failed (${failed}): ${command}")
    endif()
endfunction()

# A copy of the tree that the installer packs, which stays as it is.
set(staging ${CPACK_TOPLEVEL_DIRECTORY}/portable)
file(REMOVE_RECURSE ${staging})
file(MAKE_DIRECTORY ${staging})
file(COPY ${CPACK_TEMPORARY_DIRECTORY}/ DESTINATION ${staging}/${TOP})
file(COPY_FILE ${CPACK_KESTRAVO_README} ${staging}/${TOP}/README.txt)

file(GLOB_RECURSE entries RELATIVE ${staging} LIST_DIRECTORIES false ${staging}/*)
list(SORT entries)
string(REPLACE ";" "\n" list "${entries}\n")
file(WRITE ${staging}.txt "${list}")
file(CHMOD_RECURSE ${staging} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
run(${CMAKE_COMMAND} -E env TZ=UTC touch -d @${epoch} ${entries} WORKING_DIRECTORY ${staging})

file(REMOVE ${ZIP})
run(${CMAKE_COMMAND} -E env TZ=UTC ${ZIP_TOOL} -X -D -9 -q ${ZIP} -@
    INPUT_FILE ${staging}.txt WORKING_DIRECTORY ${staging})
message("CPack: - portable zip: ${ZIP} generated.")
