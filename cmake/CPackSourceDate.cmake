# Run by CPack on the staged files just before it packs them (CPACK_PRE_BUILD_SCRIPTS): every
# file, folder and link gets the time SOURCE_DATE_EPOCH, when it is set, so that whatever records
# the files' times (an installer, an archive) records the source's date, not the build's.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    return()
endif()
# The installer's own pictures (CPACK_KESTRAVO_DATED_FILES), which it carries with their times, too.
execute_process(
    COMMAND find ${CPACK_TEMPORARY_DIRECTORY} ${CPACK_KESTRAVO_DATED_FILES}
        -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "Could not set the times of the files in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
