# The editor's folder on Windows: kesmo.exe with the Qt DLLs, the window-system and style
# plugins and the MinGW runtime beside it, as it runs from the build tree and as the installer
# lays it out. Debian has no windeployqt for MinGW, so the list is explicit; a missing file stops
# the configure rather than leaving a program that does not start.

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

# After each link of kesmo.exe its folder holds everything it loads.
set(copies "")
foreach(file ${KESMO_WINDOWS_QT_FILES} ${KESMO_WINDOWS_RUNTIME_FILES})
    kesmo_windows_folder(${file} sub)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E make_directory "$<TARGET_FILE_DIR:kesmo>/${sub}"
         COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} "$<TARGET_FILE_DIR:kesmo>/${sub}")
endforeach()
add_custom_command(TARGET kesmo POST_BUILD ${copies} VERBATIM)

# The installed folder, flat as Windows programs are: what the installer packs.
install(TARGETS kesmo kesmo-cli RUNTIME DESTINATION .)
foreach(file ${KESMO_WINDOWS_QT_FILES} ${KESMO_WINDOWS_RUNTIME_FILES})
    kesmo_windows_folder(${file} sub)
    if(sub)
        install(FILES ${file} DESTINATION ${sub})
    else()
        install(FILES ${file} DESTINATION .)
    endif()
endforeach()
