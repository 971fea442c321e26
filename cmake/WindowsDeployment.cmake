# The Windows programs' icon and version resource, and the installation of what they need to run on
# a Windows that has nothing else: the Qt libraries and plug-ins and the compiler's runtime,
# found from the programs' imports. Works for a cross build, which has no Qt deployment tool.

find_program(KESTRAVO_ICOTOOL icotool REQUIRED)

# The icon of data/ as a Windows .ico, drawn at the sizes that Windows shows: the small ones as
# bitmaps, 256 pixels as PNG.
set(KESTRAVO_WINDOWS_ICON ${PROJECT_BINARY_DIR}/windows/kestravo-example.ico)
kestravo_icon_pictures(icon_pictures ${PROJECT_BINARY_DIR}/windows/icon 16 20 24 32 40 48 64)
kestravo_icon_pictures(icon_large ${PROJECT_BINARY_DIR}/windows/icon 256)
add_custom_command(OUTPUT ${KESTRAVO_WINDOWS_ICON}
    COMMAND ${KESTRAVO_ICOTOOL} -c -o ${KESTRAVO_WINDOWS_ICON} ${icon_pictures}
        --raw=${icon_large}
    DEPENDS ${icon_pictures} ${icon_large}
    COMMENT "Making the Windows icon from ${KESTRAVO_ICON_SVG}")
add_custom_target(kestravo_windows_icon DEPENDS ${KESTRAVO_WINDOWS_ICON})

# kestravo_windows_resource(TARGET DESCRIPTION)
# Gives the program the icon and a version resource with the product's name and version and the
# given file description.
function(kestravo_windows_resource target description)
    set(KESTRAVO_ICON ${KESTRAVO_WINDOWS_ICON})
    set(KESTRAVO_DESCRIPTION ${description})
    set(KESTRAVO_PROGRAM ${target})
    set(rc ${PROJECT_BINARY_DIR}/windows/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/app/kestravo-example.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${KESTRAVO_WINDOWS_ICON})
    add_dependencies(${target} kestravo_windows_icon)
endfunction()

# kestravo_install_windows_runtime(PROGRAMS target... PLUGINS folder=imported-target...)
# Installs the Qt plug-ins into their folders beside the programs (bin/platforms, bin/styles),
# then every DLL that the programs and plug-ins import, directly or through another DLL, from Qt's
# and the compiler's folders into bin. A DLL found in none of them must be one of Windows' own,
# which the compiler's import libraries name; any other stops the installation.
function(kestravo_install_windows_runtime)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "PROGRAMS;PLUGINS")
    set(installed_programs)
    foreach(program IN LISTS arg_PROGRAMS)
        list(APPEND installed_programs
            "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>")
    endforeach()
    set(installed_plugins)
    foreach(plugin IN LISTS arg_PLUGINS)
        string(REPLACE "=" ";" plugin ${plugin})
        list(GET plugin 0 folder)
        list(GET plugin 1 target)
        install(IMPORTED_RUNTIME_ARTIFACTS ${target}
            LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR}/${folder}
            RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}/${folder})
        list(APPEND installed_plugins
            "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${folder}/$<TARGET_FILE_NAME:${target}>")
    endforeach()

    # Where the DLLs come from: Qt's own folder and the compiler's runtime folders.
    get_target_property(qt_core_location Qt6::Core LOCATION)
    get_filename_component(qt_bin_dir ${qt_core_location} DIRECTORY)
    set(search_dirs ${qt_bin_dir})
    foreach(runtime libstdc++-6.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
            OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(IS_ABSOLUTE ${runtime_path})
            get_filename_component(runtime_dir ${runtime_path} DIRECTORY)
            list(APPEND search_dirs ${runtime_dir})
        endif()
    endforeach()
    # Windows' own DLLs are those for which the compiler has an import library.
    execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=libkernel32.a
        OUTPUT_VARIABLE kernel32_import OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(system_import_dir ${kernel32_import} DIRECTORY)
    if(CMAKE_CROSSCOMPILING)
        set(tool_settings "
            set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
            set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
            set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${CMAKE_OBJDUMP})")
    endif()

    # The resolver takes the imported names in lower case, as Windows compares them; on a build
    # machine whose file names have case, it searches a folder of lower-case links to the DLLs of
    # those folders instead, and each DLL found is installed under its own name.
    set(resolver_dirs ${search_dirs})
    if(CMAKE_HOST_UNIX)
        set(resolver_dirs ${PROJECT_BINARY_DIR}/windows/dll-names)
    endif()

    # The folders go into the script as bracket arguments, whole whatever characters their names
    # hold (a build folder's spaces among them).
    install(CODE "
        ${tool_settings}
        set(search_dirs [==[${search_dirs}]==])
        set(resolver_dirs [==[${resolver_dirs}]==])
        if(CMAKE_HOST_UNIX)
            file(REMOVE_RECURSE \"\${resolver_dirs}\")
            file(MAKE_DIRECTORY \"\${resolver_dirs}\")
            foreach(dir IN LISTS search_dirs)
                file(GLOB dlls \"\${dir}/*.dll\")
                foreach(dll IN LISTS dlls)
                    get_filename_component(name \${dll} NAME)
                    string(TOLOWER \${name} name)
                    if(NOT EXISTS \"\${resolver_dirs}/\${name}\")
                        file(CREATE_LINK \${dll} \"\${resolver_dirs}/\${name}\" SYMBOLIC)
                    endif()
                endforeach()
            endforeach()
        endif()
        file(GET_RUNTIME_DEPENDENCIES
            EXECUTABLES ${installed_programs}
            MODULES ${installed_plugins}
            DIRECTORIES \${resolver_dirs}
            RESOLVED_DEPENDENCIES_VAR resolved
            UNRESOLVED_DEPENDENCIES_VAR unresolved
            PRE_EXCLUDE_REGEXES [[^api-ms-]] [[^ext-ms-]]
            POST_EXCLUDE_REGEXES [[[Ss]ystem32]] [[[Ss]ys[Ww][Oo][Ww]64]])
        foreach(dll IN LISTS unresolved)
            string(TOLOWER \${dll} name)
            string(REGEX REPLACE [[\\.dll$]] \"\" name \${name})
            if(NOT EXISTS \"${system_import_dir}/lib\${name}.a\")
                message(FATAL_ERROR \"\${dll} is needed but is neither in ${search_dirs} nor one of Windows' own DLLs\")
            endif()
        endforeach()
        set(files)
        foreach(dll IN LISTS resolved)
            file(REAL_PATH \${dll} file)
            list(APPEND files \${file})
        endforeach()
        file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
            TYPE SHARED_LIBRARY FILES \${files})
        if(CMAKE_INSTALL_DO_STRIP)
            foreach(file IN LISTS files)
                get_filename_component(name \${file} NAME)
                execute_process(COMMAND ${CMAKE_STRIP}
                    \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${name}\")
            endforeach()
        endif()
        ")
endfunction()
