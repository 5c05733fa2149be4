; The Windows installer of Kesmo: the programs, Qt's DLLs and plugins and the compiler's runtime
; in one folder, a Start-menu entry and an uninstaller that removes exactly what was installed.
; makensis is given VERSION, STAGE (the installed folder, laid out), FILES and REMOVALS (the lists
; of the stage's files), ICON and OUTFILE. /S installs and uninstalls without a window.
; A 64-bit installer for a 64-bit program (and Wine without its 32-bit half runs it).
Target amd64-unicode
SetCompressor /SOLID lzma
Name "Kesmo ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\Kesmo"
RequestExecutionLevel admin
ShowInstDetails show

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kesmo"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Kesmo"
    SetShellVarContext all
    !include "${FILES}"
    SetOutPath "$INSTDIR"
    File "/oname=kesmo.ico" "${ICON}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateDirectory "$SMPROGRAMS\Kesmo"
    CreateShortcut "$SMPROGRAMS\Kesmo\Kesmo.lnk" "$INSTDIR\kesmo.exe" "" "$INSTDIR\kesmo.ico"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Kesmo"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kesmo.ico"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
SectionEnd

; The user's presets, settings and recovery files are theirs: they stay.
Section "Uninstall"
    SetShellVarContext all
    !include "${REMOVALS}"
    Delete "$INSTDIR\kesmo.ico"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Kesmo\Kesmo.lnk"
    RMDir "$SMPROGRAMS\Kesmo"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
