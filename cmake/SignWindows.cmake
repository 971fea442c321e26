# Signs the project's own programs and DLLs before anything packs them (one of
# CPACK_PRE_BUILD_SCRIPTS, the first): in the tree that CPack staged, the panel, its simulated
# launcher and the simulated controller library; and Uninstall.exe, the uninstaller's launcher that
# the installer packs from the build tree (CPACK_KESTRAVO_UNINSTALL_LAUNCHER), as a copy beside the
# staged tree that the installer then packs instead, so that the build's own file stays unsigned
# and the portable zip and the MSI, made of the staged tree, do not get it. Each is signed by
# scripts/sign-windows.sh, with the maintainer's key or, in a rebuild that checks a signed release,
# with the release's signatures attached. Without either (KESTRAVO_SIGN_PKCS12,
# KESTRAVO_ATTACH_SIGNATURES in the environment) it does nothing. The Qt and runtime DLLs stay as
# they were built.
if(NOT DEFINED ENV{KESTRAVO_SIGN_PKCS12} AND NOT DEFINED ENV{KESTRAVO_ATTACH_SIGNATURES})
    return()
endif()
foreach(file bin/kestravo-example.exe bin/kestravo-example-simulated.exe bin/simulator/nmclib.dll)
    if(NOT EXISTS ${CPACK_TEMPORARY_DIRECTORY}/${file})
        message(FATAL_ERROR "The tree to sign lacks ${file}")
    endif()
    execute_process(COMMAND ${CPACK_KESTRAVO_SOURCE_DIR}/scripts/sign-windows.sh ${file}
            ${CPACK_TEMPORARY_DIRECTORY}/${file}
        RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "Signing ${file} failed")
    endif()
endforeach()

set(launcher ${CPACK_TOPLEVEL_DIRECTORY}/signed/Uninstall.exe)
file(MAKE_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY}/signed)
file(COPY_FILE ${CPACK_KESTRAVO_UNINSTALL_LAUNCHER} ${launcher})
execute_process(COMMAND ${CPACK_KESTRAVO_SOURCE_DIR}/scripts/sign-windows.sh Uninstall.exe ${launcher}
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "Signing Uninstall.exe failed")
endif()
set(CPACK_KESTRAVO_UNINSTALL_LAUNCHER ${launcher})
