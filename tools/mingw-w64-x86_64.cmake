# Windows x86-64 with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix: the POSIX thread
# model, for std::thread and std::mutex). Everything is linked statically, so the
# programs need no DLL beside them; programs built for it run here under Wine, for test
# discovery and CTest too.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Wine runs the programs; KOORDEL_WINE names it when `wine` is not on the path.
if(DEFINED ENV{KOORDEL_WINE})
  set(CMAKE_CROSSCOMPILING_EMULATOR $ENV{KOORDEL_WINE})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR wine)
endif()
