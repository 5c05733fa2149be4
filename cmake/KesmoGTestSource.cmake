# GoogleTest and GoogleMock built from the source of Debian's googletest package, for a cross
# build whose target Debian has no libraries for. Gives the GTest:: targets find_package gives.
set(KESMO_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source (Debian's googletest)")
if(NOT EXISTS ${KESMO_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest source in ${KESMO_GTEST_SOURCE}: apt-get install googletest")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${KESMO_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
