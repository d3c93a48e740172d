# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (POSIX threads flavour, which
# std::thread and std::mutex need). Used for the program and for the libraries it is built
# from. BRISKLET_WINDOWS_DEPS (a cache entry or an environment variable) names the folder the
# Windows libraries are installed in; scripts/build-windows-deps prints it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)
set(CMAKE_AR ${MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${MINGW_TRIPLET}-ranlib CACHE FILEPATH "")

if(NOT BRISKLET_WINDOWS_DEPS AND DEFINED ENV{BRISKLET_WINDOWS_DEPS})
  set(BRISKLET_WINDOWS_DEPS $ENV{BRISKLET_WINDOWS_DEPS})
endif()
# try_compile projects see only what is listed here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BRISKLET_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET} ${BRISKLET_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers from the Windows libraries only, with what a static link needs.
if(BRISKLET_WINDOWS_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} ${BRISKLET_WINDOWS_DEPS}/lib/pkgconfig:${BRISKLET_WINDOWS_DEPS}/share/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  set(PKG_CONFIG_ARGN --static)
endif()

# Test programs run under wine.
find_program(WINE_PROGRAM NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(WINE_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_PROGRAM})
endif()
