; The setup program of the teletext system, lumiview-setup.exe.
;
; It installs the server (lumiserver.dll), the VBI filter library
; (lumivbi.ax), the surrogate host (lumiproxy.exe), the viewer (lumiview.exe)
; and a demo recording, registers each component the way it registers
; itself, and writes an uninstaller that takes back exactly that: the
; registrations, the files, the viewer's own shell registrations (written by
; the viewer on its first start) and the machine's acquisition settings.  A
; user's favourites and settings stay unless the user ticks their box
; (silently: /RemoveUserSettings).
;
; Exit codes: 0 done, 1 cancelled by the user, 3 a program of ours is
; running, 4 a component refused to register (nothing stays installed),
; 740 not run as an administrator.
;
; CMake (installer/CMakeLists.txt) passes with -D: OUTFILE, VERSION, and
; STAGE, the folder holding the files to ship under their installed names.

Unicode true
Target amd64-unicode
RequestExecutionLevel admin
ManifestDPIAware true
SetCompressor /SOLID lzma

!include LogicLib.nsh
!include FileFunc.nsh
!include MUI2.nsh

!define COMPANY "Velmor Tessaline"
!define PRODUCT "Obsidane Teletext"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\lumiview"
!define SETTINGS_KEY "Software\${COMPANY}\lumiview"
!define APP_PATH_KEY "Software\Microsoft\Windows\CurrentVersion\App Paths\lumiview.exe"
!define DEMO_DUMP "Demo\demo-service.dump"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
; The page-file type and the OLE class of live links that the viewer
; registers on every start.
!define PAGE_FILE_TYPE "Teletext"
!define PAGE_FILE_EXTENSION ".tt2"
!define LINK_SERVER_KEY "CLSID\{B7BE1520-9E91-11D2-A6E5-0020AF5C86D3}"

!define EXIT_CANCELLED 1
!define EXIT_PROGRAM_RUNNING 3
!define EXIT_REGISTRATION_FAILED 4
!define EXIT_NOT_ADMIN 740  ; ERROR_ELEVATION_REQUIRED

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${COMPANY}\lumiview"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${COMPANY}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${COMPANY}"

!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\lumiview.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT}"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!define MUI_COMPONENTSPAGE_TEXT_TOP "${PRODUCT} will be removed from this computer. \
  Tick the box below to remove your favourite pages and your viewer settings as well."
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; ---------------------------------------------------------------------------
; What the installer and the uninstaller share: NSIS keeps the two programs'
; functions apart, so each is defined once per side ("" or "un.").

; Quits with EXIT_NOT_ADMIN after a clear message unless the program runs with
; administrator rights: the components register for every user, and half the
; registry writes failing would leave a half-registered system.
!macro DEFINE_REQUIRE_ADMIN un
Function ${un}RequireAdmin
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} registers its components for every user of this computer: \
      this needs administrator rights.$\r$\n$\r$\nStart the program again as an administrator. Nothing was changed." /SD IDOK
    SetErrorLevel ${EXIT_NOT_ADMIN}
    Quit
  ${EndIf}
FunctionEnd
!macroend

; Sets $R0 to the name of the first running program named lumiview.exe or
; lumiproxy.exe, or to "" when neither runs.  The surrogate host has no
; window, so the processes are listed (PROCESSENTRY32W, 568 bytes on x64).
!macro DEFINE_FIND_RUNNING_PROGRAM un
Function ${un}FindRunningProgram
  StrCpy $R0 ""
  System::Call 'kernel32::CreateToolhelp32Snapshot(i 2, i 0) p .r0'
  ${If} $0 == -1
    Return
  ${EndIf}
  System::Call '*(i 568, i, i, i, p, i, i, i, i, i, &w260, i) p .r1'
  System::Call 'kernel32::Process32FirstW(p r0, p r1) i .r2'
  ${DoWhile} $2 <> 0
    System::Call '*$1(i, i, i, i, p, i, i, i, i, i, &w260 .r3)'
    ${If} $3 == "lumiview.exe"
    ${OrIf} $3 == "lumiproxy.exe"
      StrCpy $R0 $3
      ${Break}
    ${EndIf}
    System::Call 'kernel32::Process32NextW(p r0, p r1) i .r2'
  ${Loop}
  System::Free $1
  System::Call 'kernel32::CloseHandle(p r0)'
FunctionEnd
!macroend

; Waits for the user to close our running programs (Retry) or quits with
; EXIT_PROGRAM_RUNNING, before anything is changed; silent runs quit at once.
!macro DEFINE_REQUIRE_PROGRAMS_CLOSED un
Function ${un}RequireProgramsClosed
  ${Do}
    Call ${un}FindRunningProgram
    ${If} $R0 == ""
      Return
    ${EndIf}
    ${If} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$R0 is running.$\r$\n$\r$\nClose every \
        ${PRODUCT} window (lumiview.exe); its teletext server host (lumiproxy.exe) ends by itself shortly \
        after the last one. Then choose Retry.$\r$\n$\r$\nCancel ends this program without changing \
        anything." /SD IDCANCEL IDCANCEL`
      SetErrorLevel ${EXIT_PROGRAM_RUNNING}
      Quit
    ${EndIf}
  ${Loop}
FunctionEnd
!macroend

; Takes back the components' registrations, in the reverse order of
; RegisterComponents; a component that is not registered is no error.
!macro DEFINE_UNREGISTER_COMPONENTS un
Function ${un}UnregisterComponents
  ExecWait '"$INSTDIR\lumiproxy.exe" /UnregServer'
  ExecWait '"$SYSDIR\regsvr32.exe" /s /u "$INSTDIR\lumivbi.ax"'
  ExecWait '"$SYSDIR\regsvr32.exe" /s /u "$INSTDIR\lumiserver.dll"'
FunctionEnd
!macroend

; Deletes the files of an installation in $INSTDIR and the folder when it is
; then empty: a file the user put there keeps it.
!macro DEFINE_REMOVE_INSTALLED_FILES un
Function ${un}RemoveInstalledFiles
  SetOutPath "$TEMP"  ; a folder cannot go while it is the current one
  Delete "$INSTDIR\lumiserver.dll"
  Delete "$INSTDIR\lumivbi.ax"
  Delete "$INSTDIR\lumiproxy.exe"
  Delete "$INSTDIR\lumiview.exe"
  Delete "$INSTDIR\${DEMO_DUMP}"
  RMDir "$INSTDIR\Demo"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The folders above it that the installer made, when nothing else is in them.
  ReadRegStr $R2 HKLM "${UNINSTALL_KEY}" "Created Folder"
  ${If} $R2 != ""
    StrLen $1 $R2
    StrCpy $0 $INSTDIR
    ${Do}
      ${GetParent} $0 $0
      StrLen $2 $0
      ${If} $2 < $1
        ${ExitDo}
      ${EndIf}
      RMDir $0
    ${Loop}
  ${EndIf}
FunctionEnd
!macroend

!insertmacro DEFINE_REQUIRE_ADMIN ""
!insertmacro DEFINE_REQUIRE_ADMIN "un."
!insertmacro DEFINE_FIND_RUNNING_PROGRAM ""
!insertmacro DEFINE_FIND_RUNNING_PROGRAM "un."
!insertmacro DEFINE_REQUIRE_PROGRAMS_CLOSED ""
!insertmacro DEFINE_REQUIRE_PROGRAMS_CLOSED "un."
!insertmacro DEFINE_UNREGISTER_COMPONENTS ""
!insertmacro DEFINE_UNREGISTER_COMPONENTS "un."
!insertmacro DEFINE_REMOVE_INSTALLED_FILES ""
!insertmacro DEFINE_REMOVE_INSTALLED_FILES "un."

; ---------------------------------------------------------------------------
; Installer

Function .onInit
  SetShellVarContext all
  Call RequireAdmin
  Call RequireProgramsClosed
FunctionEnd

; Registers the components as each registers itself; sets $R0 to the one
; that refused, or to "" when all are registered.
Function RegisterComponents
  StrCpy $R0 ""
  ExecWait '"$SYSDIR\regsvr32.exe" /s "$INSTDIR\lumiserver.dll"' $0
  ${If} $0 != 0
    StrCpy $R0 "lumiserver.dll"
    Return
  ${EndIf}
  ; After the server: the host sets its AppID on the server's class.
  ExecWait '"$INSTDIR\lumiproxy.exe" /RegServer' $0
  ${If} $0 != 0
    StrCpy $R0 "lumiproxy.exe"
    Return
  ${EndIf}
  ExecWait '"$SYSDIR\regsvr32.exe" /s "$INSTDIR\lumivbi.ax"' $0
  ${If} $0 != 0
    StrCpy $R0 "lumivbi.ax"
  ${EndIf}
FunctionEnd

; Sets $R1 to 1 when DirectShow lists a video capture device, else to "".
Function FindCaptureDevice
  StrCpy $R1 ""
  ; CLSID_SystemDeviceEnum, IID_ICreateDevEnum
  System::Call 'ole32::CoCreateInstance(g "{62BE5D10-60EB-11d0-BD3B-00A0C911CE86}", p 0, i 1, \
    g "{29840822-5B84-11d0-BD3B-00A0C911CE86}", *p .r0) i .r1'
  ${If} $1 != 0
    Return
  ${EndIf}
  ; ICreateDevEnum::CreateClassEnumerator(CLSID_VideoInputDeviceCategory):
  ; S_FALSE and no enumerator when the category is empty.
  System::Call '$0->3(g "{860BB310-5D01-11d0-BD3B-00A0C911CE86}", *p .r2, i 0) i .r3'
  ${If} $3 == 0
    StrCpy $R1 1
    System::Call '$2->2()'
  ${EndIf}
  System::Call '$0->2()'
FunctionEnd

; Points "Dump File" at the demo recording when the machine has nothing else
; to receive from: no capture device, no OEM capture library, and no source
; chosen before (an upgrade keeps the owner's choice).
Function ChooseDemoWhenNoSource
  ReadRegStr $0 HKLM "${SETTINGS_KEY}" "Dump File"
  ${If} $0 != ""
  ${AndIf} ${FileExists} $0
    Return
  ${EndIf}
  ReadRegStr $0 HKLM "${SETTINGS_KEY}" "Video Device"
  ${If} $0 != ""
    Return
  ${EndIf}
  ${If} ${FileExists} "$SYSDIR\QorTvCtl.dll"
    Return
  ${EndIf}
  Call FindCaptureDevice
  ${If} $R1 == ""
    WriteRegStr HKLM "${SETTINGS_KEY}" "Dump File" "$INSTDIR\${DEMO_DUMP}"
  ${EndIf}
FunctionEnd

; Notes in the uninstall entry the outermost folder of $INSTDIR that does not
; exist yet (SetOutPath makes it), for the uninstaller to remove it again; an
; upgrade in place keeps the note of the first installation.
Function RecordCreatedFolder
  StrCpy $0 $INSTDIR
  StrCpy $1 ""
  ${DoUntil} ${FileExists} "$0\*.*"
    StrCpy $1 $0
    ${GetParent} $0 $0
    ${IfThen} $0 == "" ${|} ${ExitDo} ${|}
  ${Loop}
  ${If} $1 != ""
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Created Folder" $1
  ${EndIf}
FunctionEnd

Function WriteUninstallEntry
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\lumiview.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
FunctionEnd

Section "${PRODUCT}" SectionProgram
  SectionIn RO
  ; Over an installation elsewhere: take that one back first, so that one
  ; set of registrations and one uninstall entry remain.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} $0 != $INSTDIR
  ${AndIf} ${FileExists} "$0\uninstall.exe"
    ExecWait '"$0\uninstall.exe" /S _?=$0'
    Delete "$0\uninstall.exe"
    RMDir "$0"
  ${EndIf}

  Call RecordCreatedFolder
  SetOutPath "$INSTDIR"
  File "${STAGE}/lumiserver.dll"
  File "${STAGE}/lumivbi.ax"
  File "${STAGE}/lumiproxy.exe"
  File "${STAGE}/lumiview.exe"
  SetOutPath "$INSTDIR\Demo"
  File "${STAGE}/demo-service.dump"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  Call RegisterComponents
  ${If} $R0 != ""
    DetailPrint "$R0 refused to register: taking the installation back."
    Call UnregisterComponents
    Call RemoveInstalledFiles
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    MessageBox MB_OK|MB_ICONSTOP "$R0 could not be registered, so ${PRODUCT} cannot run on this computer.$\r$\n$\r$\n\
      Its components were unregistered and its files removed." /SD IDOK
    SetErrorLevel ${EXIT_REGISTRATION_FAILED}
    Quit
  ${EndIf}

  Call ChooseDemoWhenNoSource
  CreateShortcut "${SHORTCUT}" "$INSTDIR\lumiview.exe" "" "$INSTDIR\lumiview.exe" 0 SW_SHOWNORMAL "" \
    "Teletext pages of the received service"
  Call WriteUninstallEntry
SectionEnd

; ---------------------------------------------------------------------------
; Uninstaller

; The viewer's own registrations, written on its first start: its App Paths
; entry, the page-file type and the class of its live links, each removed
; only while it still names this installation's viewer (the viewer writes
; its short path).
Function un.RemoveViewerRegistrations
  GetFullPathName /SHORT $1 "$INSTDIR\lumiview.exe"
  ReadRegStr $0 HKLM "${APP_PATH_KEY}" ""
  ${If} $0 == $1
  ${OrIf} $0 == "$INSTDIR\lumiview.exe"
    DeleteRegKey HKLM "${APP_PATH_KEY}"
  ${EndIf}
  ReadRegStr $0 HKCR "${PAGE_FILE_TYPE}\DefaultIcon" ""
  ${If} $0 == "$1,0"
  ${OrIf} $0 == "$INSTDIR\lumiview.exe,0"
    DeleteRegKey HKCR "${PAGE_FILE_TYPE}"
    ReadRegStr $0 HKCR "${PAGE_FILE_EXTENSION}" ""
    ${If} $0 == "${PAGE_FILE_TYPE}"
      DeleteRegKey HKCR "${PAGE_FILE_EXTENSION}"
    ${EndIf}
  ${EndIf}
  ReadRegStr $0 HKCR "${LINK_SERVER_KEY}\LocalServer32" ""
  ${If} $0 == $1
  ${OrIf} $0 == "$INSTDIR\lumiview.exe"
    DeleteRegKey HKCR "${LINK_SERVER_KEY}"
  ${EndIf}
FunctionEnd

Section "un.${PRODUCT}" SectionUninstallProgram
  SectionIn RO
  Call un.UnregisterComponents
  Call un.RemoveViewerRegistrations
  DeleteRegKey HKLM "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKLM "Software\${COMPANY}"
  Delete "${SHORTCUT}"
  Call un.RemoveInstalledFiles
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

Section /o "un.Your favourite pages and viewer settings" SectionUserSettings
  DeleteRegKey HKCU "Software\${COMPANY}\Obsidane Teletext"
  DeleteRegKey HKCU "Software\${COMPANY}\Teletext Pagoran"
  DeleteRegKey HKCU "Software\${COMPANY}\Teletext"
  DeleteRegKey /ifempty HKCU "Software\${COMPANY}"
SectionEnd

; After the sections: it selects one of them.
Function un.onInit
  SetShellVarContext all
  Call un.RequireAdmin
  Call un.RequireProgramsClosed
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/RemoveUserSettings" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SectionUserSettings} ${SF_SELECTED}
  ${EndIf}
FunctionEnd
