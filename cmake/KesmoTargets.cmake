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
        if(WIN32)
            # Wine hands no QT_ variable to a Windows program; it passes WINEQT_ ones on without
            # their WINE. Qt's messages go to stderr rather than to a debugger. Qt's DLLs load
            # from its own folder, where it finds its plugins.
            list(APPEND env WINEQT_QPA_PLATFORM=offscreen WINEQT_FORCE_STDERR_LOGGING=1
                 "WINEQT_QPA_FONTDIR=Z:${KESMO_WINDOWS_TEST_FONTS}"
                 "WINEPATH=${KESMO_WINDOWS_WINEPATH}")
        endif()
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
# slow, which only the plain build runs; TEST keeps the others. Call where TEST was added. A
# missing TEST, or a part of PATTERN that names no case of its sources, stops the configure.
function(kesmo_slow_cases name pattern)
    get_directory_property(skipped KESMO_TESTS_SKIPPED)
    if(skipped AND NOT TEST ${name})
        return()
    endif()
    if(NOT TEST ${name} OR NOT TARGET ${name})
        message(FATAL_ERROR "kesmo_slow_cases: there is no test ${name}")
    endif()
    kesmo_test_cases(${name} cases)
    string(REPLACE ":" ";" parts "${pattern}")
    foreach(part ${parts})
        kesmo_glob_regex("${part}" regex)
        set(hit FALSE)
        foreach(case ${cases})
            if(case MATCHES "${regex}")
                set(hit TRUE)
                break()
            endif()
        endforeach()
        if(NOT hit)
            message(FATAL_ERROR "kesmo_slow_cases: '${part}' names no case of ${name}")
        endif()
    endforeach()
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

# The full names of the cases in a test target's sources, as --gtest_filter sees them
# ("Suite.Name"; parameterised ones as "Prefix/Suite.Name/0").
function(kesmo_test_cases target out)
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(cases "")
    set(ws "[ \t\r\n]*")
    set(id "[A-Za-z_][A-Za-z0-9_]*")
    foreach(src ${sources})
        if(NOT IS_ABSOLUTE ${src})
            set(src ${dir}/${src})
        endif()
        file(READ ${src} text)
        string(REGEX MATCHALL "(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(${ws}${id}${ws},${ws}${id}${ws}\\)"
               found "${text}")
        foreach(macro ${found})
            string(REGEX REPLACE "^([A-Z_]+)\\(${ws}(${id})${ws},${ws}(${id}).*$" "\\1;\\2;\\3"
                   fields "${macro}")
            list(GET fields 0 kind)
            list(GET fields 1 suite)
            list(GET fields 2 case)
            if(kind MATCHES "_P$|^TYPED")
                list(APPEND cases "P/${suite}.${case}/0")
            else()
                list(APPEND cases "${suite}.${case}")
            endif()
        endforeach()
    endforeach()
    set(${out} ${cases} PARENT_SCOPE)
endfunction()

# A GoogleTest filter pattern (* and ?) as an anchored regular expression.
function(kesmo_glob_regex glob out)
    string(REGEX REPLACE "([][.+^$(){}|\\\\])" "\\\\\\1" regex "${glob}")
    string(REPLACE "*" ".*" regex "${regex}")
    string(REPLACE "?" "." regex "${regex}")
    set(${out} "^${regex}$" PARENT_SCOPE)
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
