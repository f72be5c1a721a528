; Tarnwell's setup program. make-installer.sh passes the ready folder's
; file lists (READY_FILES, READY_UNINSTALL) and the output name (OUTFILE).
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"
!include "x64.nsh"

!define PRODUCT "Tarnwell"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwell"

Name "Tarnwell"
Caption "Tarnwell 安装"
OutFile "${OUTFILE}"
; The database lives beside the program, so the folder must be the user's
; own to write: no administrator rights and no Program Files.
InstallDir "$LOCALAPPDATA\Programs\Tarnwell"
InstallDirRegKey HKCU "Software\Tarnwell" "InstallDir"
ShowInstDetails show
ShowUninstDetails show

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "Tarnwell 需要 64 位的 Windows。"
        Abort
    ${EndIf}
FunctionEnd

Section "Tarnwell"
    SetShellVarContext current
    !include "${READY_FILES}"
    SetOutPath "$INSTDIR"

    ; An existing database is the office's data: it is never replaced. Only
    ; where none is does an empty one get made.
    IfFileExists "$INSTDIR\dataUse.mdb" database_done
    ExecWait '"$INSTDIR\tarnwell-createdb.exe" --if-missing "$INSTDIR"' $0
    IntCmp $0 0 database_done
    MessageBox MB_ICONEXCLAMATION "无法在 $INSTDIR 建立空的数据库 dataUse.mdb。"
    SetErrorLevel 2
    database_done:

    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateDirectory "$SMPROGRAMS\Tarnwell"
    CreateShortcut "$SMPROGRAMS\Tarnwell\Tarnwell.lnk" "$INSTDIR\tarnwell.exe" "" "$INSTDIR\tarnwell.exe" 0
    CreateShortcut "$SMPROGRAMS\Tarnwell\卸载 Tarnwell.lnk" "$INSTDIR\Uninstall.exe"

    WriteRegStr HKCU "Software\Tarnwell" "InstallDir" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tarnwell"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "1.0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    ; Only what the setup program put there goes: dataUse.mdb and anything
    ; else the office keeps in the folder stay, and so does the folder then.
    !include "${READY_UNINSTALL}"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Tarnwell\Tarnwell.lnk"
    Delete "$SMPROGRAMS\Tarnwell\卸载 Tarnwell.lnk"
    RMDir "$SMPROGRAMS\Tarnwell"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DeleteRegKey HKCU "Software\Tarnwell"
SectionEnd
