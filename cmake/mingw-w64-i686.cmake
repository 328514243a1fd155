# 32-bit Windows (i686), run under 32-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(wine_bits 32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
