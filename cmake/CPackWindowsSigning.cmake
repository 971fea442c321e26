# CPack's project configuration file (CPACK_PROJECT_CONFIG_FILE), read when cpack runs: with a key
# to sign with, or a release's signatures to attach (KESTRAVO_SIGN_PKCS12 or
# KESTRAVO_ATTACH_SIGNATURES in the environment), makensis signs the uninstaller before it packs
# it into the installer (!uninstfinalize), and the installer once it is written (!finalize), both
# by scripts/sign-windows.sh, each under the name of its file (the uninstaller is installed as
# uninstall.dat, which Uninstall.exe runs; the signature of Uninstall.exe is that launcher's).
# Without either, the installer script is as it was.
if(NOT DEFINED ENV{KESTRAVO_SIGN_PKCS12} AND NOT DEFINED ENV{KESTRAVO_ATTACH_SIGNATURES})
    return()
endif()
set(sign "${CPACK_KESTRAVO_SOURCE_DIR}/scripts/sign-windows.sh")
string(APPEND CPACK_NSIS_DEFINES "
  !uninstfinalize '\"${sign}\" uninstall.dat \"%1\"' = 0
  !finalize '\"${sign}\" ${CPACK_PACKAGE_FILE_NAME}.exe \"%1\"' = 0")
