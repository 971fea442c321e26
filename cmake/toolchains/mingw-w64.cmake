# Shared by the two mingw-w64 toolchain files, which set MINGW_TRIPLE and MINGW_OTHER_TRIPLE first.
# Debian's cross compilers in their POSIX-threads flavour (std::thread and std::mutex, which
# GoogleTest needs); programs and libraries link their runtime statically, so that they run with
# nothing beside them. Test programs run under Wine. A Qt 6 built for the target is found when its
# prefix is added to CMAKE_FIND_ROOT_PATH.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# Builds a test library of the other architecture, to check that the binding refuses it cleanly.
set(KESTRAVO_OTHER_ARCHITECTURE_C_COMPILER ${MINGW_OTHER_TRIPLE}-gcc-posix)
