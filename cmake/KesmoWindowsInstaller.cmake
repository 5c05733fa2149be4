# The Windows installer, built with NSIS from the installed folder: kesmo-setup-VERSION.exe in
# KESMO_INSTALLER_DIR. Its icon is the program's, drawn by kesmo-icons of the Linux build in
# KESMO_HOST_TOOLS (a Windows program does not run at build time) and packed by ImageMagick.
set(KESMO_INSTALLER_DIR ${PROJECT_BINARY_DIR} CACHE PATH "Where kesmo-setup-VERSION.exe goes")
set(KESMO_HOST_TOOLS "" CACHE PATH "A Linux build tree with kesmo-sim, kesmo-cli and kesmo_wine_shim")
find_program(KESMO_MAKENSIS makensis)
find_program(KESMO_CONVERT convert)
if(NOT KESMO_MAKENSIS OR NOT KESMO_CONVERT)
    message(FATAL_ERROR "windows installer: needs makensis and ImageMagick's convert "
                        "(scripts/deps --windows)")
endif()
set(icons "")
foreach(size 16 24 32 48 64 128 256)
    list(APPEND icons ${KESMO_HOST_TOOLS}/icons/hicolor/${size}x${size}/apps/kesmo.png)
endforeach()
foreach(icon ${icons})
    if(NOT EXISTS ${icon})
        message(FATAL_ERROR "windows installer: no ${icon}: KESMO_HOST_TOOLS names a Linux build "
                            "with Qt whose kesmo_icons target was built (scripts/windows)")
    endif()
endforeach()

set(stage ${PROJECT_BINARY_DIR}/installer/stage)
# The stage is laid out quietly; installer/files.nsh lists what it holds.
set(CMAKE_INSTALL_MESSAGE NEVER)
set(KESMO_INSTALLER ${KESMO_INSTALLER_DIR}/kesmo-setup-${PROJECT_VERSION}.exe)
add_custom_command(
    OUTPUT ${KESMO_INSTALLER}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${stage} --strip
    COMMAND ${CMAKE_COMMAND} -DSTAGE=${stage} -DFILES=${PROJECT_BINARY_DIR}/installer/files.nsh
            -DREMOVALS=${PROJECT_BINARY_DIR}/installer/removals.nsh
            -P ${PROJECT_SOURCE_DIR}/cmake/KesmoNsisLists.cmake
    COMMAND ${KESMO_CONVERT} ${icons} ${PROJECT_BINARY_DIR}/installer/kesmo.ico
    COMMAND ${KESMO_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DSTAGE=${stage}
            -DFILES=${PROJECT_BINARY_DIR}/installer/files.nsh
            -DREMOVALS=${PROJECT_BINARY_DIR}/installer/removals.nsh
            -DICON=${PROJECT_BINARY_DIR}/installer/kesmo.ico -DOUTFILE=${KESMO_INSTALLER}
            ${PROJECT_SOURCE_DIR}/resources/windows/kesmo.nsi
    DEPENDS kesmo kesmo-cli ${icons} ${PROJECT_SOURCE_DIR}/resources/windows/kesmo.nsi
            ${PROJECT_SOURCE_DIR}/cmake/KesmoNsisLists.cmake
    COMMENT "Packing the Windows installer"
    VERBATIM)
add_custom_target(kesmo_installer ALL DEPENDS ${KESMO_INSTALLER})
