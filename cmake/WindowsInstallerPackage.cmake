# Makes the Windows Installer package (MSI) of the panel, CPACK_PACKAGE_FILE_NAME.msi beside the
# NSIS installer, from the tree that the installer packs, with wixl: one of CPACK_PRE_BUILD_SCRIPTS,
# run once CPack has installed that tree into CPACK_TEMPORARY_DIRECTORY (and the signing script has
# signed its programs, when there is a key). CPACK_KESTRAVO_MSI=OFF leaves it out.
#
# The package installs per machine into the NSIS installer's folder (INSTALLDIR, which the command
# line can set), with the same Start-menu folder and links, an uninstall entry of the
# architecture's name, and a registry key of its own that says which version is installed where
# (which the NSIS installer reads). It has no user interface: wixl makes none.
#   - Each architecture has its own upgrade code, so that both live side by side; every version
#     has its own product code, derived from the architecture and the version, and a newer one
#     replaces an older one (MajorUpgrade); an older one is refused, naming both versions.
#   - It refuses to install while the NSIS installer's installation of the same architecture is
#     there, naming its version and folder.
#   - It never holds bin\nmclib.dll, the operator's controller library: Windows Installer then
#     neither replaces nor removes it, nor anything else that it did not install.
#
# The same tree gives the same bytes: every GUID is derived from names and the version, and wixl
# takes its time stamps from SOURCE_DATE_EPOCH.
if(NOT CPACK_KESTRAVO_MSI)
    return()
endif()
if(NOT CPACK_KESTRAVO_WIXL)
    message(FATAL_ERROR "The Windows Installer package needs wixl (scripts/install-deps.sh installs it)")
endif()

set(tree ${CPACK_TEMPORARY_DIRECTORY})
set(bits ${CPACK_KESTRAVO_WINDOWS_BITS})
set(version ${CPACK_PACKAGE_VERSION})
set(product_name ${CPACK_NSIS_DISPLAY_NAME})
set(vendor ${CPACK_PACKAGE_VENDOR})
set(msi ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi)
set(wxs_dir ${CPACK_TOPLEVEL_DIRECTORY}/msi)
set(wxs ${wxs_dir}/${CPACK_PACKAGE_FILE_NAME}.wxs)
file(REMOVE_RECURSE ${wxs_dir})
file(MAKE_DIRECTORY ${wxs_dir})
file(COPY_FILE ${CPACK_NSIS_MUI_ICON} ${wxs_dir}/panel.ico)

if(NOT version MATCHES "^[0-9]+\\.[0-9]+(\\.[0-9]+)?$")
    message(FATAL_ERROR "Windows Installer takes a version of two or three numbers, not ${version}")
endif()

# The upgrade codes, one per architecture, which every version of the package keeps; the
# namespace of the GUIDs derived from names.
set(upgrade_code_64 A5E7795B-9CE5-4433-80DE-93C6150F00AF)
set(upgrade_code_32 20A6B50E-CF10-4D18-B2F7-08028CB4F80C)
set(guid_namespace C709BFF3-466B-47D6-9712-B7F3B375B036)
set(upgrade_code ${upgrade_code_${bits}})
function(derived_guid out name)
    string(UUID guid NAMESPACE ${guid_namespace} NAME "${name}" TYPE SHA1 UPPER)
    set(${out} ${guid} PARENT_SCOPE)
endfunction()
derived_guid(product_code "product win${bits} ${version}")

if(bits EQUAL 64)
    set(program_files ProgramFiles64Folder)
    set(platform x64)
    set(win64 yes)
else()
    set(program_files ProgramFilesFolder)
    set(platform x86)
    set(win64 no)
endif()
# The key that says which version of the package is installed where, and the NSIS installer's
# uninstall entry, in this architecture's registry view.
set(msi_key "Software\\${vendor}\\${product_name} (Windows Installer)")
set(nsis_key "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${product_name}")

function(xml_escape out text)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    string(REPLACE "\"" "&quot;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()
xml_escape(product_xml "${product_name}")
xml_escape(vendor_xml "${vendor}")
xml_escape(simulated_xml "${CPACK_KESTRAVO_SIMULATED_LINK}")
xml_escape(msi_key_xml "${msi_key}")
xml_escape(nsis_key_xml "${nsis_key}")

# --- The files: one component each, in the order of their names ----------------------------------

file(GLOB_RECURSE files RELATIVE ${tree} LIST_DIRECTORIES false ${tree}/*)
list(SORT files)
foreach(file IN LISTS files)
    if(file STREQUAL "bin/nmclib.dll")
        message(FATAL_ERROR "The tree holds bin/nmclib.dll, which is the operator's, not the package's")
    endif()
endforeach()

# Directory and file ids: "d_" or "f_" and a hash of the path, which every version keeps.
set(directories "")
set(components "")
# The elements of each folder, keyed by the folder's path ("" for INSTALLDIR).
set(folders "")
foreach(file IN LISTS files)
    get_filename_component(folder "${file}" DIRECTORY)
    get_filename_component(name "${file}" NAME)
    string(SHA1 hash "${file}")
    string(SUBSTRING ${hash} 0 16 hash)
    derived_guid(guid "component win${bits} ${file}")
    xml_escape(name_xml "${name}")
    # wixl takes the files' paths relative to the source's folder.
    file(RELATIVE_PATH source ${wxs_dir} "${tree}/${file}")
    xml_escape(source_xml "${source}")
    set(element "<Component Id=\"c_${hash}\" Guid=\"${guid}\" Win64=\"${win64}\"><File Id=\"f_${hash}\" Name=\"${name_xml}\" Source=\"${source_xml}\" KeyPath=\"yes\"/></Component>")
    string(MAKE_C_IDENTIFIER "content_${folder}" var)
    if(NOT DEFINED ${var})
        set(${var} "")
        list(APPEND folders "${folder}")
    endif()
    string(APPEND ${var} "${element}\n")
    string(APPEND components "<ComponentRef Id=\"c_${hash}\"/>\n")
    if(file STREQUAL "bin/kestravo-example.exe")
        set(panel_file f_${hash})
    elseif(file STREQUAL "bin/kestravo-example-simulated.exe")
        set(simulated_file f_${hash})
    endif()
endforeach()
if(NOT panel_file OR NOT simulated_file)
    message(FATAL_ERROR "The tree ${tree} lacks bin/kestravo-example.exe or bin/kestravo-example-simulated.exe")
endif()
# Every parent of a folder with files is a folder too.
set(all_folders "")
foreach(folder IN LISTS folders)
    while(NOT folder STREQUAL "")
        list(APPEND all_folders "${folder}")
        get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
endforeach()
list(REMOVE_DUPLICATES all_folders)
list(SORT all_folders)

# The Directory elements of a folder's subfolders, each with its files, recursively.
function(folder_xml out parent)
    set(text "")
    foreach(folder IN LISTS all_folders)
        get_filename_component(folder_parent "${folder}" DIRECTORY)
        if(folder_parent STREQUAL parent)
            get_filename_component(name "${folder}" NAME)
            string(SHA1 hash "${folder}")
            string(SUBSTRING ${hash} 0 16 hash)
            xml_escape(name_xml "${name}")
            folder_xml(inner "${folder}")
            string(MAKE_C_IDENTIFIER "content_${folder}" var)
            string(APPEND text "<Directory Id=\"d_${hash}\" Name=\"${name_xml}\">\n${${var}}${inner}</Directory>\n")
            if(folder STREQUAL "bin")
                set(bin_id d_${hash} PARENT_SCOPE)
            endif()
        endif()
    endforeach()
    set(${out} "${text}" PARENT_SCOPE)
    if(DEFINED bin_id)
        set(bin_id ${bin_id} PARENT_SCOPE)
    endif()
endfunction()
folder_xml(tree_xml "")
string(MAKE_C_IDENTIFIER "content_" top_var)
derived_guid(menu_guid "component win${bits} start menu")

# --- The package ----------------------------------------------------------------------------------

# The installed version's folder, kept under the package's key, is INSTALLDIR for its upgrade and
# its removal, whatever the command line says: Windows Installer would find the files where their
# components were installed, but Wine's takes INSTALLDIR from the command line or the default.

set(downgrade "${product_xml} [INSTALLED_VERSION] is installed on this computer. It is newer than ${version}, which this package installs, and the package does not replace a newer version with an older one. To go back to ${version}, first uninstall [INSTALLED_VERSION], then install this package again.")
set(nsis_refusal "${product_xml} [NSIS_VERSION] is installed in [NSIS_FOLDER] by its Setup program (the NSIS installer). This package does not install over it: uninstall it first, in Apps &amp; features or with its Uninstall.exe, then install this package again. Nothing was installed.")

# INSTALLDIR from the command line: a folder's full path (C:\Panel, \\server\share\Panel), not a
# relative one (Panel, C:Panel), which Windows Installer would take from the folder that msiexec
# was started in and keep as such, nor a drive's root (C:\), where its bin\ and
# licenses\ would sit among the drive's own folders; the NSIS installer refuses both too.
set(folder_refusal "This package installs ${product_xml} into a folder of its own, given by its full path (such as C:\\Panel), not into [INSTALLDIR]. Nothing was installed.")
set(wxs_text "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">
<Product Id=\"${product_code}\" Name=\"${product_xml}\" Version=\"${version}\" Manufacturer=\"${vendor_xml}\" UpgradeCode=\"${upgrade_code}\" Language=\"1033\" Codepage=\"1252\">
<Package Id=\"@PACKAGE_CODE@\" Description=\"${product_xml} ${version}\" Manufacturer=\"${vendor_xml}\" InstallerVersion=\"500\" Compressed=\"yes\" InstallScope=\"perMachine\" Languages=\"1033\" SummaryCodepage=\"1252\"/>
<Media Id=\"1\" Cabinet=\"panel.cab\" EmbedCab=\"yes\"/>
<MajorUpgrade DowngradeErrorMessage=\"${downgrade}\"/>
<Property Id=\"ARPNOMODIFY\" Value=\"1\"/>
<Property Id=\"ARPNOREPAIR\" Value=\"1\"/>
<Property Id=\"ARPPRODUCTICON\" Value=\"panel.ico\"/>
<Icon Id=\"panel.ico\" SourceFile=\"panel.ico\"/>
<Property Id=\"INSTALLDIR\"><RegistrySearch Id=\"InstalledFolder\" Root=\"HKLM\" Key=\"${msi_key_xml}\" Name=\"InstallLocation\" Type=\"raw\" Win64=\"${win64}\"/></Property>
<Property Id=\"INSTALLED_VERSION\"><RegistrySearch Id=\"InstalledVersion\" Root=\"HKLM\" Key=\"${msi_key_xml}\" Name=\"Version\" Type=\"raw\" Win64=\"${win64}\"/></Property>
<Property Id=\"NSIS_VERSION\"><RegistrySearch Id=\"NsisVersion\" Root=\"HKLM\" Key=\"${nsis_key_xml}\" Name=\"DisplayVersion\" Type=\"raw\" Win64=\"${win64}\"/></Property>
<Property Id=\"NSIS_FOLDER\"><RegistrySearch Id=\"NsisFolder\" Root=\"HKLM\" Key=\"${nsis_key_xml}\" Name=\"InstallLocation\" Type=\"raw\" Win64=\"${win64}\"/></Property>
<Condition Message=\"${nsis_refusal}\">Installed OR NOT NSIS_VERSION</Condition>
<Condition Message=\"${folder_refusal}\">Installed OR NOT INSTALLDIR OR ((INSTALLDIR &gt;&lt; \":\\\" OR INSTALLDIR &lt;&lt; \"\\\\\") AND NOT INSTALLDIR &gt;&gt; \":\\\")</Condition>
<Directory Id=\"TARGETDIR\" Name=\"SourceDir\">
<Directory Id=\"${program_files}\">
<Directory Id=\"INSTALLDIR\" Name=\"Kestravo Example\">
${${top_var}}${tree_xml}</Directory>
</Directory>
<Directory Id=\"ProgramMenuFolder\">
<Directory Id=\"MenuFolder\" Name=\"${product_xml}\">
<Component Id=\"StartMenu\" Guid=\"${menu_guid}\" Win64=\"${win64}\">
<Shortcut Id=\"PanelLink\" Name=\"${product_xml}\" Target=\"[#${panel_file}]\" WorkingDirectory=\"${bin_id}\"/>
<Shortcut Id=\"SimulatedLink\" Name=\"${simulated_xml}\" Target=\"[#${simulated_file}]\" WorkingDirectory=\"${bin_id}\"/>
<RemoveFolder Id=\"MenuFolder\" On=\"uninstall\"/>
<RegistryValue Root=\"HKLM\" Key=\"${msi_key_xml}\" Name=\"Version\" Type=\"string\" Value=\"[ProductVersion]\" KeyPath=\"yes\"/>
<RegistryValue Root=\"HKLM\" Key=\"${msi_key_xml}\" Name=\"InstallLocation\" Type=\"string\" Value=\"[INSTALLDIR]\"/>
<RegistryValue Root=\"HKLM\" Key=\"${msi_key_xml}\" Name=\"ProductCode\" Type=\"string\" Value=\"[ProductCode]\"/>
</Component>
</Directory>
</Directory>
</Directory>
<Feature Id=\"Panel\" Level=\"1\">
${components}<ComponentRef Id=\"StartMenu\"/>
</Feature>
</Product>
</Wix>
")
# The package code names these bytes: the package's description, the content of every file that
# it holds, and the source's date. Two packages that differ in any of them (a signed build's
# programs and an unsigned build's, of the same version and date) must not share it, as Windows
# Installer takes a package of a known code for the one that it has cached.
set(content "${wxs_text}")
foreach(file IN LISTS files)
    file(SHA256 "${tree}/${file}" hash)
    string(APPEND content "${file} ${hash}\n")
endforeach()
string(SHA256 content_hash "${content}")
derived_guid(package_code "package win${bits} ${version} $ENV{SOURCE_DATE_EPOCH} ${content_hash}")
string(REPLACE "@PACKAGE_CODE@" "${package_code}" wxs_text "${wxs_text}")
file(WRITE ${wxs} "${wxs_text}")

file(REMOVE ${msi})
execute_process(COMMAND ${CPACK_KESTRAVO_WIXL} -a ${platform} -o ${msi} ${wxs}
    WORKING_DIRECTORY ${wxs_dir} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "wixl failed (${failed}) to make ${msi} from ${wxs}")
endif()

# wixl gives the package a random package code and the current time as its creation and save
# times, in the summary information stream: they become the derived package code and
# SOURCE_DATE_EPOCH. The stream holds the package code as a string of 39 bytes (VT_LPSTR, with
# its NUL and one byte of padding), followed by the two times (VT_FILETIME, in 100 ns since
# 1601); perl, which every Debian system has, rewrites them in place, and msiinfo checks the
# result.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
    set(epoch 315532800)
endif()
execute_process(COMMAND perl -e [=[
    my ($file, $code, $epoch) = @ARGV;
    open(my $f, '+<:raw', $file) or die "$file: $!
";
    local $/;
    my $data = <$f>;
    my $pattern = qr/\x1e\0\0\0\x27\0\0\0\{[0-9A-F-]{36}\}\0\0\x40\0\0\0.{8}\x40\0\0\0.{8}/s;
    my @at;
    while ($data =~ /$pattern/g) { push @at, $-[0]; }
    @at == 1 or die "$file: the summary information's package code and times are not where expected\n";
    my $time = pack('Q<', ($epoch + 11644473600) * 10000000);
    my $fields = "\x1e\0\0\0\x27\0\0\0{$code}\0\0\x40\0\0\0$time\x40\0\0\0$time";
    seek($f, $at[0], 0) or die;
    print $f $fields or die;
    close($f) or die;
    ]=] ${msi} ${package_code} ${epoch} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "Could not set the package code and times of ${msi}")
endif()
execute_process(COMMAND msiinfo suminfo ${msi} OUTPUT_VARIABLE summary RESULT_VARIABLE failed)
if(failed OR NOT summary MATCHES "Revision number \\(UUID\\): {${package_code}}")
    message(FATAL_ERROR "${msi} does not have the package code ${package_code}: ${summary}")
endif()
if(DEFINED ENV{KESTRAVO_SIGN_PKCS12} OR DEFINED ENV{KESTRAVO_ATTACH_SIGNATURES})
    execute_process(COMMAND ${CPACK_KESTRAVO_SOURCE_DIR}/scripts/sign-windows.sh
            ${CPACK_PACKAGE_FILE_NAME}.msi ${msi}
        RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "Signing ${msi} failed")
    endif()
endif()
message("CPack: - Windows Installer package: ${msi} generated.")
