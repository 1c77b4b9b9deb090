# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DPROJECT1_CORE_ONLY=ON
# Tests run under wine (tools/windows-cross-check.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PROJECT1_MINGW_TRIPLET x86_64-w64-mingw32)
# The posix threads variant: std::thread and std::mutex need it.
set(CMAKE_C_COMPILER ${PROJECT1_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PROJECT1_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PROJECT1_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PROJECT1_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's runtime is linked in, so that no mingw DLL has to travel with the
# programs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc")

# CTest runs the test programs through wine.
find_program(PROJECT1_WINE NAMES wine wine64)
if(PROJECT1_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT1_WINE})
endif()
