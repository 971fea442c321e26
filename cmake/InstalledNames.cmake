# Run by CPack on the staged files before it packs them (one of CPACK_PRE_BUILD_SCRIPTS): writes,
# beside the staging folder, the installer script's macro IfInstalledInBin NAME, which opens an
# ${If} that holds for the names of the files and folders that the installer puts directly into
# bin\ (NSIS compares without regard to case, as Windows names files).
file(GLOB entries RELATIVE ${CPACK_TEMPORARY_DIRECTORY}/bin ${CPACK_TEMPORARY_DIRECTORY}/bin/*)
list(SORT entries)
set(text "!macro IfInstalledInBin NAME\n")
set(keyword If)
foreach(entry ${entries})
    string(APPEND text "  \${${keyword}} \${NAME} == \"${entry}\"\n")
    set(keyword OrIf)
endforeach()
string(APPEND text "!macroend\n")
file(WRITE ${CPACK_TEMPORARY_DIRECTORY}.names.nsh "${text}")
