# Shared compile settings and the one helper that adds a test executable.

add_library(kesmo_options INTERFACE)
target_compile_options(kesmo_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                               -Wsign-conversion -Wnon-virtual-dtor)
if(KESMO_WERROR)
    target_compile_options(kesmo_options INTERFACE -Werror)
endif()

if(KESMO_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

if(KESMO_SANITIZE STREQUAL "asan")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(KESMO_SANITIZE STREQUAL "tsan")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT KESMO_SANITIZE STREQUAL "")
    message(FATAL_ERROR "KESMO_SANITIZE must be empty, asan or tsan")
endif()

# kesmo_add_test(NAME SOURCES a.cpp b.cpp LIBS lib... [QT] [LABELS l...])
# QT: a widget test, run on the offscreen platform.
function(kesmo_add_test name)
    cmake_parse_arguments(T "QT" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE kesmo_options ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    add_test(NAME ${name} COMMAND ${name})
    set(env "")
    if(T_QT)
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    if(env)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
    endif()
    if(T_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()

# kesmo_slow_cases(TEST PATTERN): the cases of TEST matching the GoogleTest PATTERN wait on the
# wire's pacing for seconds (bank transfers, backups). They run apart as TEST_slow, labelled
# slow, which only the plain build runs; TEST keeps the others. Call where TEST was added.
function(kesmo_slow_cases name pattern)
    if(NOT TEST ${name})
        return()
    endif()
    get_test_property(${name} LABELS labels)
    get_test_property(${name} ENVIRONMENT env)
    if(NOT labels)
        set(labels "")
    endif()
    if(NOT env)
        set(env "")
    endif()
    add_test(NAME ${name}_slow COMMAND ${name} --gtest_filter=${pattern})
    set_tests_properties(${name}_slow PROPERTIES LABELS "${labels};slow" TIMEOUT 600
                                                 ENVIRONMENT "${env}")
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env};GTEST_FILTER=-${pattern}")
endfunction()

# kesmo_widget_library(NAME SOURCES files... LIBS libs...): a Qt widget library of one folder,
# its Q_OBJECT headers run through moc, linking only the libraries below it.
function(kesmo_widget_library name)
    cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${L_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE kesmo_options PUBLIC ${L_LIBS})
endfunction()
