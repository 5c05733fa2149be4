# A test folder never vanishes silently: what it needs and does not find stops the configure,
# naming the folder. The one skip is a folder marked QT in a build without Qt, and it says so.

# kesmo_tests_need(OUT [QT] [TARGETS t...] [LATER t...]): OUT is true when the folder's tests
# can be built. TARGETS must exist now; LATER names targets added after the tests folder (the
# editor, the install rules), checked when the whole project has been read.
function(kesmo_tests_need out)
    cmake_parse_arguments(A "QT" "" "TARGETS;LATER" ${ARGN})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    if(A_QT AND NOT KESMO_WITH_QT)
        get_directory_property(said KESMO_TESTS_SKIPPED)
        if(NOT said)
            message(STATUS "${folder}: tests that need Qt skipped, this build is without Qt")
            set_property(DIRECTORY PROPERTY KESMO_TESTS_SKIPPED TRUE)
        endif()
        set(${out} FALSE PARENT_SCOPE)
        return()
    endif()
    kesmo_tests_check_later("${folder}" ${A_TARGETS})
    if(A_LATER)
        cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL kesmo_tests_check_later
                       "${folder}" ${A_LATER})
    endif()
    set(${out} TRUE PARENT_SCOPE)
endfunction()

# Stops the configure when one of the targets does not exist.
function(kesmo_tests_check_later folder)
    set(missing "")
    foreach(target ${ARGN})
        if(NOT TARGET ${target})
            list(APPEND missing ${target})
        endif()
    endforeach()
    if(missing)
        list(JOIN missing ", " names)
        message(FATAL_ERROR "${folder}: its tests need ${names}, which this build does not have")
    endif()
endfunction()

# kesmo_area_tests(LIBS libs... [QT] [LABELS l...] [EXCLUDE files...] [POSIX files...]
# [WINDOWS files...]): one test executable per test_*.cpp here but the excluded ones. POSIX files
# are not built for Windows; test_win32_*.cpp files only for Windows. When WINDOWS names files,
# a Windows build builds those alone.
function(kesmo_area_tests)
    cmake_parse_arguments(A "QT" "" "LIBS;LABELS;EXCLUDE;POSIX;WINDOWS" ${ARGN})
    set(qt "")
    if(A_QT)
        set(qt QT)
    endif()
    kesmo_tests_need(can ${qt} TARGETS ${A_LIBS})
    if(NOT can)
        return()
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
    get_filename_component(area ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    if(NOT sources)
        message(FATAL_ERROR "tests/${area}: no test_*.cpp to build")
    endif()
    foreach(src ${sources})
        get_filename_component(file ${src} NAME)
        if(file IN_LIST A_EXCLUDE)
            continue()
        endif()
        if(WIN32 AND (file IN_LIST A_POSIX OR (A_WINDOWS AND NOT file IN_LIST A_WINDOWS)))
            continue()
        endif()
        if(NOT WIN32 AND file MATCHES "^test_win32_")
            continue()
        endif()
        get_filename_component(name ${src} NAME_WE)
        kesmo_add_test(${area}_${name} SOURCES ${src} LIBS ${A_LIBS} ${qt} LABELS ${area} ${A_LABELS})
    endforeach()
endfunction()

# kesmo_wine_host_tools(): the Linux build in KESMO_HOST_TOOLS that the Wine end-to-end tests
# take the simulator, the reference kesmo-cli and the modem-line library from.
function(kesmo_wine_host_tools)
    set(KESMO_HOST_TOOLS "" CACHE PATH "A Linux build tree with kesmo-sim, kesmo-cli and kesmo_wine_shim")
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    foreach(tool sim/kesmo-sim tools/kesmo-cli/kesmo-cli tests/wine/kesmo_wine_shim.so)
        if(NOT EXISTS "${KESMO_HOST_TOOLS}/${tool}")
            message(FATAL_ERROR "${folder}: needs ${tool} of a Linux build in KESMO_HOST_TOOLS "
                                "('${KESMO_HOST_TOOLS}'); scripts/windows builds one")
        endif()
    endforeach()
endfunction()
