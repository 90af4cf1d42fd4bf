# Shared part of the mingw toolchain files: compilers, resource compiler, IDL
# compiler, static runtime (Wine finds no libstdc++-6.dll) and the Wine
# emulator through which CTest runs every Windows test.
set(CMAKE_C_COMPILER ${TTX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TTX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TTX_MINGW_TRIPLE}-windres)
set(TTX_WIDL ${TTX_MINGW_TRIPLE}-widl)
set(CMAKE_FIND_ROOT_PATH /usr/${TTX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-exec)
