# What both MinGW-w64 targets share; the per-target file sets KRN_TRIPLET and
# CMAKE_SYSTEM_PROCESSOR first. The posix thread model, which GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER   ${KRN_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KRN_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${KRN_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KRN_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Wine, through the script that runs a test again when Wine itself died.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
