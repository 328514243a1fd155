# 64-bit Windows (x86_64), run under 64-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(wine_bits 64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
