# Cross-building for 64-bit Windows with Debian's MinGW-w64. The -posix compilers by name: the
# -win32 flavour has no std::thread or std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KESMO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KESMO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KESMO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KESMO_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KESMO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt for Windows from scripts/windows-qt, when the build is given its folder.
if(KESMO_WINDOWS_QT)
    list(APPEND CMAKE_FIND_ROOT_PATH ${KESMO_WINDOWS_QT})
else()
    # Without Qt the programs carry the compiler's runtime, so that they run from any folder
    # without its DLLs. Beside Qt's DLLs they share its runtime: one C++ runtime per process.
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()
