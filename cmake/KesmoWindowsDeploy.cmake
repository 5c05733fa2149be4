# The editor's folder on Windows: kesmo.exe with the Qt DLLs, the window-system and style
# plugins and the MinGW runtime beside it, as it runs from the build tree and as the installer
# lays it out. Debian has no windeployqt for MinGW, so the list is explicit; a missing file stops
# the configure rather than leaving a program that does not start.

# The folder under the program's folder where a file goes: plugins keep their kind's folder.
function(kesmo_windows_folder file out)
    get_filename_component(dir "${file}" DIRECTORY)
    get_filename_component(kind "${dir}" NAME)
    if(kind STREQUAL "platforms" OR kind STREQUAL "styles")
        set(${out} ${kind} PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

# What Qt needs to draw a window on Windows, each file with its folder beside kesmo.exe.
set(KESMO_WINDOWS_QT_FILES "")
foreach(target Qt6::Core Qt6::Gui Qt6::Widgets
               Qt6::QWindowsIntegrationPlugin Qt6::QWindowsVistaStylePlugin)
    if(NOT TARGET ${target})
        message(FATAL_ERROR "windows deploy: this Qt has no ${target}")
    endif()
    get_target_property(file ${target} IMPORTED_LOCATION_RELEASE)
    if(NOT file OR NOT EXISTS "${file}")
        message(FATAL_ERROR "windows deploy: ${target} has no file ('${file}')")
    endif()
    list(APPEND KESMO_WINDOWS_QT_FILES ${file})
endforeach()

# The compiler's runtime, shared with Qt's DLLs: one C++ runtime in the process.
set(KESMO_WINDOWS_RUNTIME_FILES "")
foreach(name libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
                    OUTPUT_VARIABLE file OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${file}" OR NOT EXISTS "${file}")
        message(FATAL_ERROR "windows deploy: ${CMAKE_CXX_COMPILER} does not find ${name}")
    endif()
    get_filename_component(file "${file}" ABSOLUTE)
    list(APPEND KESMO_WINDOWS_RUNTIME_FILES ${file})
endforeach()

# The folders of those files, for programs run from the build tree (the window tests).
set(KESMO_WINDOWS_DLL_DIRS "")
foreach(file ${KESMO_WINDOWS_QT_FILES} ${KESMO_WINDOWS_RUNTIME_FILES})
    kesmo_windows_folder(${file} sub)
    if(NOT sub)
        get_filename_component(dir "${file}" DIRECTORY)
        list(APPEND KESMO_WINDOWS_DLL_DIRS ${dir})
    endif()
endforeach()
list(REMOVE_DUPLICATES KESMO_WINDOWS_DLL_DIRS)
# The offscreen platform of the window tests finds fonts only in one folder, not through the
# system: the layout's faces, as the Linux build's fontconfig gives them.
set(KESMO_WINDOWS_TEST_FONTS ${PROJECT_BINARY_DIR}/test-fonts)
file(MAKE_DIRECTORY ${KESMO_WINDOWS_TEST_FONTS})
foreach(font liberation2/LiberationSans-Regular.ttf liberation2/LiberationSans-Bold.ttf
             wqy/wqy-microhei.ttc)
    if(NOT EXISTS /usr/share/fonts/truetype/${font})
        message(FATAL_ERROR "window tests: no /usr/share/fonts/truetype/${font} (scripts/deps)")
    endif()
    get_filename_component(name ${font} NAME)
    file(CREATE_LINK /usr/share/fonts/truetype/${font} ${KESMO_WINDOWS_TEST_FONTS}/${name} SYMBOLIC)
endforeach()

# Wine's search path for DLLs, as Windows paths: the file system's root is drive Z.
list(TRANSFORM KESMO_WINDOWS_DLL_DIRS PREPEND "Z:" OUTPUT_VARIABLE wine_dirs)
string(JOIN "\\;" KESMO_WINDOWS_WINEPATH ${wine_dirs})

# kesmo_windows_deploy(TARGET): after each link the program's folder holds everything it loads,
# and the install lays it out flat, as Windows programs are: what the installer packs.
function(kesmo_windows_deploy target)
    set(copies "")
    foreach(file ${KESMO_WINDOWS_QT_FILES} ${KESMO_WINDOWS_RUNTIME_FILES})
        kesmo_windows_folder(${file} sub)
        list(APPEND copies
             COMMAND ${CMAKE_COMMAND} -E make_directory "$<TARGET_FILE_DIR:${target}>/${sub}"
             COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} "$<TARGET_FILE_DIR:${target}>/${sub}")
        if(sub)
            install(FILES ${file} DESTINATION ${sub})
        else()
            install(FILES ${file} DESTINATION .)
        endif()
    endforeach()
    add_custom_command(TARGET ${target} POST_BUILD ${copies} VERBATIM)
    install(TARGETS ${target} RUNTIME DESTINATION .)
endfunction()
