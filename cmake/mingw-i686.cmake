# Cross build for 32-bit x86 Windows with mingw-w64 (posix thread model); test programs run
# under Wine through cmake/wine-run.sh.
set(NELK_MINGW_THREADS posix)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686-common.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
