# Toolchain for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix: POSIX threads,
# so std::thread and std::mutex work; libz-mingw-w64-dev for zlib). The programs run here under
# Wine (wine64), which CMake then puts in front of every test and every build step that runs one
# of them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(AWC_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${AWC_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${AWC_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${AWC_MINGW_TRIPLE}-windres)

# Libraries and headers come from the Windows tree only; build tools from this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${AWC_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's runtime (libstdc++, libgcc, winpthread) and zlib are linked in, so a program
# runs without DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)

# Wine keeps its Windows installation (the prefix) in the build folder, says nothing of its own,
# leaves out the .NET and browser add-ons, which it would otherwise offer to install, and adds no
# menu entries to the desktop.
find_program(AWC_WINE64 wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
set(AWC_WINE_ENVIRONMENT WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all
                         WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=)
set(AWC_WINE_ENVIRONMENT "${AWC_WINE_ENVIRONMENT}" CACHE INTERNAL "Environment of the programs run under Wine")
if(AWC_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR env ${AWC_WINE_ENVIRONMENT} ${AWC_WINE64})
endif()
