# Makes the portable panel: the install tree of a Windows build, as the installer installs it,
# with the README.txt beside it, in one top folder of a zip. Run by the target portable_zip:
#   cmake -D BUILD_DIR=... -D TOP=NAME -D README=FILE -D ZIP=FILE -D SOURCE_DIR=... -D ZIP_TOOL=...
#         -P PortableZip.cmake
#
# The same sources give the same bytes, whatever the build folder, the time and the umask: every
# entry has the time SOURCE_DATE_EPOCH (else the time of the source's last commit), read as UTC;
# the entries come in the order of their names, files only, with fixed permissions (0644) and no
# extra fields (owners, access times) of the build machine.
foreach(var BUILD_DIR TOP README ZIP SOURCE_DIR)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "PortableZip.cmake needs -D ${var}=...")
    endif()
endforeach()
if(NOT ZIP_TOOL)
    message(FATAL_ERROR "The portable zip needs the program zip (scripts/install-deps.sh installs it)")
endif()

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

set(staging ${BUILD_DIR}/portable)
file(REMOVE_RECURSE ${staging})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${staging}/${TOP} --strip)
file(COPY_FILE ${README} ${staging}/${TOP}/README.txt)

file(GLOB_RECURSE entries RELATIVE ${staging} LIST_DIRECTORIES false ${staging}/*)
list(SORT entries)
string(REPLACE ";" "\n" list "${entries}\n")
file(WRITE ${BUILD_DIR}/portable-entries.txt "${list}")
file(CHMOD_RECURSE ${staging} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
run(${CMAKE_COMMAND} -E env TZ=UTC touch -d @${epoch} ${entries} WORKING_DIRECTORY ${staging})

file(REMOVE ${ZIP})
run(${CMAKE_COMMAND} -E env TZ=UTC ${ZIP_TOOL} -X -D -9 -q ${ZIP} -@
    INPUT_FILE ${BUILD_DIR}/portable-entries.txt WORKING_DIRECTORY ${staging})
message(STATUS "The portable panel: ${ZIP}")
