# 64-bit Windows: built to keep the code 64-bit clean.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KRN_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
