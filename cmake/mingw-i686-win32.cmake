# Cross build for 32-bit x86 Windows with mingw-w64's win32 thread model: no winpthreads, so
# the result imports only functions that Windows 2000 already has. The shipped component is
# built with this one (see component/CMakeLists.txt).
set(NELK_MINGW_THREADS win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686-common.cmake)
