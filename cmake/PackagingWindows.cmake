# The Windows installer, made by CPack's NSIS generator from the install tree: `cpack -G NSIS` in
# a Windows build (scripts/package-windows.sh makes both). One installer per architecture, each a
# per-machine install into Program Files (the 32-bit one, on 64-bit Windows, into
# Program Files (x86)), with a Start-menu folder, the licences of what it ships, and an uninstaller
# registered under a key without the version, so that a newer installer upgrades an older
# installation in its folder. Each architecture has its own name ("Kestravo Example (64-bit)"),
# uninstall entry and Start-menu folder, so that the two panels live side by side. The installer
# script (data/windows/NSIS.template.in) says what a silent run, an upgrade, a foreign folder and
# the uninstall do.
#
# The licence texts of the third-party parts (Qt, the compiler's runtime, the mingw-w64 runtime)
# are Debian's copyright files of the packages that they were built from, taken from the build
# machine, which is a Debian system.
# The names, the architecture's bits and the package's file name are ProductNames.cmake's, which
# the panel's report of a missing library reads too.
set(KESTRAVO_VENDOR "the Kestravo Example developers")

set(windows_bits ${KESTRAVO_WINDOWS_BITS})
set(other_bits ${KESTRAVO_OTHER_BITS})
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(debian_arch x86-64)
    # A 64-bit installer, which runs only where the 64-bit panel can run, and sees the 64-bit
    # Program Files folder and registry as its own.
    set(nsis_target amd64-unicode)
    set(install_root "$PROGRAMFILES64")
else()
    set(debian_arch i686)
    set(nsis_target x86-unicode)
    set(install_root "$PROGRAMFILES")
endif()

# --- The licences -------------------------------------------------------------------------------

set(licenses_dir ${CMAKE_CURRENT_BINARY_DIR}/licenses)
file(MAKE_DIRECTORY ${licenses_dir})

# Debian's copyright files of the packages whose code the installer carries, and the complete
# texts of the licences that they refer to.
set(qt_copyright /usr/share/doc/libqt6core6/copyright)
set(gcc_copyright /usr/share/doc/gcc-mingw-w64-${debian_arch}-posix-runtime/copyright)
set(mingw_copyright /usr/share/doc/mingw-w64-${debian_arch}-dev/copyright)
set(common_licenses /usr/share/common-licenses)
foreach(file ${qt_copyright} ${gcc_copyright} ${mingw_copyright} ${common_licenses}/LGPL-3
        ${common_licenses}/GPL-3 ${common_licenses}/GPL-2)
    if(NOT EXISTS ${file})
        message(FATAL_ERROR "The Windows installer needs ${file}, the licence text of a Debian "
            "package whose code it ships (scripts/install-deps.sh installs the packages).")
    endif()
endforeach()

# The version of a Debian package, and of the source package that it was built from.
function(debian_versions package out_version out_source)
    execute_process(COMMAND dpkg-query -W "-f=\${Version}\n\${source:Package} \${source:Version}"
            ${package}
        OUTPUT_VARIABLE text OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "The Windows installer needs the Debian package ${package}")
    endif()
    string(REPLACE "\n" ";" text "${text}")
    list(GET text 0 version)
    list(GET text 1 source)
    set(${out_version} ${version} PARENT_SCOPE)
    set(${out_source} ${source} PARENT_SCOPE)
endfunction()
# Qt for Windows is built from the qt6-base source of the host's Qt tools, which are of exactly
# that version.
debian_versions(qt6-base-dev-tools QT_DEBIAN_VERSION QT_DEBIAN_SOURCE)
debian_versions(gcc-mingw-w64-${debian_arch}-posix-runtime GCC_DEBIAN_VERSION GCC_DEBIAN_SOURCE)
debian_versions(mingw-w64-${debian_arch}-dev MINGW_DEBIAN_VERSION MINGW_DEBIAN_SOURCE)

# A paragraph "License: NAME" of a Debian copyright file, as an indented text: " ." as an empty
# line.
function(debian_license_paragraph file name out)
    file(READ ${file} text)
    string(REGEX MATCH "\nLicense: ${name}\n( [^\n]*\n)+" paragraph "${text}")
    if(NOT paragraph)
        message(FATAL_ERROR "${file} has no paragraph \"License: ${name}\"")
    endif()
    string(REGEX REPLACE "^\nLicense: ${name}\n" "" paragraph "${paragraph}")
    string(REGEX REPLACE "(^|\n) \\.\n" "\\1\n" paragraph "${paragraph}")
    string(REGEX REPLACE "(^|\n) " "\\1    " paragraph "${paragraph}")
    set(${out} "${paragraph}" PARENT_SCOPE)
endfunction()
debian_license_paragraph(${qt_copyright} LGPL-3 QT_LGPL3_NOTICE)
debian_license_paragraph(${qt_copyright} GPL-2 QT_GPL2_NOTICE)

# The GCC Runtime Library Exception as the compiler's copyright file gives it.
file(READ ${gcc_copyright} gcc_text)
string(REGEX MATCH "GCC RUNTIME LIBRARY EXCEPTION\n.*requirements of the license of GCC\\.\n"
    GCC_RUNTIME_EXCEPTION "${gcc_text}")
if(NOT GCC_RUNTIME_EXCEPTION)
    message(FATAL_ERROR "${gcc_copyright} does not hold the GCC Runtime Library Exception")
endif()

string(REPLACE "\n" "\r\n" crlf_line_end "\n")
configure_file(${PROJECT_SOURCE_DIR}/data/windows/THIRD-PARTY.txt.in ${licenses_dir}/THIRD-PARTY.txt
    @ONLY NEWLINE_STYLE CRLF)
file(WRITE ${licenses_dir}/GCC-RUNTIME-LIBRARY-EXCEPTION.txt "${GCC_RUNTIME_EXCEPTION}")
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${licenses_dir}/LICENSE.txt COPYONLY)
configure_file(${qt_copyright} ${licenses_dir}/Qt-copyright.txt COPYONLY)
configure_file(${gcc_copyright} ${licenses_dir}/GCC-copyright.txt COPYONLY)
configure_file(${mingw_copyright} ${licenses_dir}/mingw-w64-copyright.txt COPYONLY)
foreach(license LGPL-3 GPL-3 GPL-2)
    configure_file(${common_licenses}/${license} ${licenses_dir}/${license}.txt COPYONLY)
endforeach()
install(DIRECTORY ${licenses_dir}/ DESTINATION licenses)

# The installer's licence page: the panel's own licence, then what the third-party parts are
# under and where their source is.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE own_license)
file(READ ${licenses_dir}/THIRD-PARTY.txt third_party)
string(REPLACE "\r\n" "\n" third_party "${third_party}")
set(license_page ${CMAKE_CURRENT_BINARY_DIR}/installer-license.txt)
file(WRITE ${license_page} "${own_license}\n\n${third_party}")

# --- The installer script -----------------------------------------------------------------------

# The project's own installer script (data/windows/NSIS.template.in, derived from CPack's), which
# CPack fills in; it takes the makensis target from CPACK_KESTRAVO_NSIS_TARGET.
set(CPACK_KESTRAVO_NSIS_TARGET ${nsis_target})
# Uninstall.exe, which runs the uninstaller from a copy, waits for it and ends with its status
# (data/windows/uninstall_launcher.c): the installer installs it, the portable zip has none.
add_executable(uninstall_launcher WIN32 ${PROJECT_SOURCE_DIR}/data/windows/uninstall_launcher.c
    ${PROJECT_SOURCE_DIR}/data/windows/uninstall_launcher.rc)
target_include_directories(uninstall_launcher PRIVATE ${PROJECT_SOURCE_DIR}/data/windows)
target_link_options(uninstall_launcher PRIVATE -s)
set_target_properties(uninstall_launcher PROPERTIES OUTPUT_NAME Uninstall
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/windows)
set_property(SOURCE ${PROJECT_SOURCE_DIR}/data/windows/uninstall_launcher.rc APPEND PROPERTY
    OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/data/windows/uninstall_launcher.manifest)
kestravo_windows_resource(uninstall_launcher "Kestravo Example uninstaller")
set(CPACK_KESTRAVO_UNINSTALL_LAUNCHER ${PROJECT_BINARY_DIR}/windows/Uninstall.exe)
set(CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/data/windows ${CMAKE_MODULE_PATH})

# --- The installer ------------------------------------------------------------------------------

set(CPACK_GENERATOR NSIS)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME ${KESTRAVO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${KESTRAVO_VENDOR})
set(CPACK_SYSTEM_NAME win${windows_bits})
set(package_file_name ${KESTRAVO_PACKAGE_FILE_NAME})
set(CPACK_PACKAGE_FILE_NAME ${package_file_name})
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${KESTRAVO_DISPLAY_NAME})
# The name of this architecture's panel: its uninstall entry's key and display name, its
# Start-menu folder and link.
set(arch_name "${KESTRAVO_ARCH_NAME}")
# The uninstall key's name: the same for every version, so that an upgrade keeps one entry.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY ${arch_name})
set(CPACK_RESOURCE_FILE_LICENSE ${license_page})
set(CPACK_STRIP_FILES ON)
# The two Start-menu entries, to the programs in bin\, each with the program's own icon.
set(simulated_link "${KESTRAVO_SIMULATED_MENU_NAME}")
set(CPACK_PACKAGE_EXECUTABLES
    kestravo-example "${arch_name}"
    kestravo-example-simulated "${simulated_link}")

set(CPACK_NSIS_INSTALL_ROOT ${install_root})
set(CPACK_NSIS_PACKAGE_NAME ${arch_name})
set(CPACK_NSIS_DISPLAY_NAME ${arch_name})
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\kestravo-example.exe")
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# The programs' icon, which the build makes (WindowsDeployment.cmake), for the installer and the
# uninstaller too.
set(CPACK_NSIS_MUI_ICON ${KESTRAVO_WINDOWS_ICON})
set(CPACK_NSIS_MUI_UNIICON ${CPACK_NSIS_MUI_ICON})

# The pictures of the welcome and finish pages and of the other pages' header, in the panel's
# colours with its icon, rendered at build time from data/'s SVG at the size of a 144-dpi screen
# (NSIS scales them to the page). CPack gives them the source's date (CPackSourceDate.cmake), as
# the installer carries their times.
find_program(KESTRAVO_CONVERT NAMES convert-im6.q16 convert REQUIRED)
set(pictures_dir ${CMAKE_CURRENT_BINARY_DIR}/windows/installer)
set(welcome_picture ${pictures_dir}/welcome.bmp)
set(header_picture ${pictures_dir}/header.bmp)
add_custom_command(OUTPUT ${welcome_picture} ${header_picture}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${pictures_dir}
    COMMAND ${KESTRAVO_RSVG_CONVERT} --width=144 --height=144 --output=${pictures_dir}/icon-144.png
        ${KESTRAVO_ICON_SVG}
    COMMAND ${KESTRAVO_RSVG_CONVERT} --width=72 --height=72 --output=${pictures_dir}/icon-72.png
        ${KESTRAVO_ICON_SVG}
    COMMAND ${KESTRAVO_CONVERT} -size 246x471 "xc:#1f4e79" ${pictures_dir}/icon-144.png
        -gravity north -geometry +0+72 -composite -fill "#f39c12" -draw "rectangle 0,456 246,471"
        -strip -type TrueColor BMP3:${welcome_picture}
    COMMAND ${KESTRAVO_CONVERT} -size 225x86 xc:white ${pictures_dir}/icon-72.png -gravity east
        -geometry +12+0 -composite -strip -type TrueColor BMP3:${header_picture}
    DEPENDS ${KESTRAVO_ICON_SVG}
    COMMENT "Rendering the installer's pictures from ${KESTRAVO_ICON_SVG}" VERBATIM)
add_custom_target(kestravo_installer_pictures ALL DEPENDS ${welcome_picture} ${header_picture})
set(CPACK_KESTRAVO_DATED_FILES ${welcome_picture} ${header_picture})

# Which controller library this build loads, on the welcome page, and where it goes, on the
# finish page: short, as Wine's fonts are wider than Windows' and the pages' texts do not scroll
# (the screenshots of installer_pages in check_windows_deployment.sh show them at 96 and 144 dpi). \${VERSION} is the installer script's own definition of the version, and
# $UPGRADE_NOTE its note of an upgrade, empty on a new installation; the pages take \r\n for a
# line end.
set(welcome "Setup will install ${KESTRAVO_DISPLAY_NAME} \${VERSION}, which loads a ${windows_bits}-bit nmclib.dll")
if(windows_bits EQUAL 32)
    string(APPEND welcome ", as the classic ones are")
endif()
string(APPEND welcome "; for a ${other_bits}-bit one, install ${KESTRAVO_OTHER_PACKAGE_FILE_NAME}.exe.\\r\\n\\r\\n$UPGRADE_NOTE$_CLICK")
set(finish "${KESTRAVO_DISPLAY_NAME} is installed. It uses a ${windows_bits}-bit nmclib.dll: put the controller maker's library beside kestravo-example.exe, in the folder bin of the installation folder, or install it as its maker says, on PATH.")
string(REPLACE "\"" "$\\\"" welcome "${welcome}")
string(REPLACE "\"" "$\\\"" finish "${finish}")
set(CPACK_NSIS_DEFINES "
  !define MUI_WELCOMEFINISHPAGE_BITMAP \"${welcome_picture}\"
  !define MUI_UNWELCOMEFINISHPAGE_BITMAP \"${welcome_picture}\"
  !define MUI_HEADERIMAGE_BITMAP \"${header_picture}\"
  !define MUI_HEADERIMAGE_UNBITMAP \"${header_picture}\"
  !define MUI_HEADERIMAGE_RIGHT
  !define MUI_FINISHPAGE_RUN \"$INSTDIR\\bin\\kestravo-example-simulated.exe\"
  !define MUI_FINISHPAGE_RUN_TEXT \"Start the panel with the simulated controller\"
  !define MUI_FINISHPAGE_RUN_NOTCHECKED
  !define MUI_LICENSEPAGE_BUTTON \"$(^NextBtn)\"
  !define MUI_LICENSEPAGE_TEXT_BOTTOM \"The panel is under the MIT licence, which asks nothing of you to use it; the parts that come with it are under their own licences, below it. Click Next to continue.\"
  !define MUI_WELCOMEPAGE_TITLE \"${arch_name} Setup\"
  !define MUI_FINISHPAGE_TITLE \"Installation complete\"
  !define MUI_STARTMENUPAGE_DEFAULTFOLDER \"${arch_name}\"
  !define MUI_WELCOMEPAGE_TEXT \"${welcome}\"
  !define MUI_FINISHPAGE_TEXT \"${finish}\"")

# The installer keeps its own state, its folders and its Start-menu folder, under
# Software\<vendor>\<key> (INSTALLER_STATE_KEY in data/windows/NSIS.template.in); the uninstaller
# removes that key, and the vendor's key too once it is empty.
set(CPACK_NSIS_DELETE_ICONS_EXTRA "
  DeleteRegKey /ifempty SHCTX \"Software\\${KESTRAVO_VENDOR}\"")

# --- The portable panel -------------------------------------------------------------------------

# The tree that the installer packs, in a zip beside it, kestravo-example-VERSION-winBITS.zip,
# with a README.txt on where the controller library goes: made by cmake/PortableZip.cmake in the
# same CPack run. CPack's own ZIP generator would take the entries in the order that the staging
# folder lists them, with the build machine's owners and times; the script makes the same bytes
# from the same tree.
set(KESTRAVO_PORTABLE_ARCH_NOTE "")
if(windows_bits EQUAL 32)
    set(KESTRAVO_PORTABLE_ARCH_NOTE "\nClassic controller libraries are 32-bit; this build runs on 32-bit and\non 64-bit Windows.")
endif()
set(CPACK_KESTRAVO_README ${CMAKE_CURRENT_BINARY_DIR}/portable-README.txt)
configure_file(${PROJECT_SOURCE_DIR}/data/windows/README.txt.in ${CPACK_KESTRAVO_README}
    @ONLY NEWLINE_STYLE CRLF)
find_program(KESTRAVO_ZIP zip)
set(CPACK_KESTRAVO_PORTABLE_ZIP ON)
set(CPACK_KESTRAVO_ZIP_TOOL ${KESTRAVO_ZIP})
set(CPACK_KESTRAVO_SOURCE_DIR ${PROJECT_SOURCE_DIR})
# First the staged files get the source's date (SOURCE_DATE_EPOCH), then the zip is made of them.
# The names of what the installer puts into bin\ go to its script (cmake/InstalledNames.cmake).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/CPackSourceDate.cmake
    ${PROJECT_SOURCE_DIR}/cmake/PortableZip.cmake ${PROJECT_SOURCE_DIR}/cmake/InstalledNames.cmake)

# --- The Windows Installer package --------------------------------------------------------------

# The same tree again, as kestravo-example-VERSION-winBITS.msi beside the installer, made by
# cmake/WindowsInstallerPackage.cmake in the same CPack run, with wixl.
find_program(KESTRAVO_WIXL wixl)
set(CPACK_KESTRAVO_MSI ON)
set(CPACK_KESTRAVO_WIXL ${KESTRAVO_WIXL})
set(CPACK_KESTRAVO_WINDOWS_BITS ${windows_bits})
set(CPACK_KESTRAVO_SIMULATED_LINK ${simulated_link})
list(APPEND CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/WindowsInstallerPackage.cmake)

# --- Signing ------------------------------------------------------------------------------------

# With the maintainer's key (scripts/package-windows.sh --sign-pkcs12), the programs and the
# project's DLLs are signed in the staged tree before anything packs them, and Uninstall.exe as a
# copy beside it; the uninstaller and the installer by makensis, the MSI once it is made; without
# it, nothing changes.
list(PREPEND CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/SignWindows.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackWindowsSigning.cmake)

include(CPack)
