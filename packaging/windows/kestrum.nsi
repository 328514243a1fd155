; Kestrum's setup program for Windows, made with NSIS 3 on Linux by scripts/package-windows:
;   makensis -DVERSION=1.0.0.1 -DPROGRAM64=x86_64/Kestrum.exe -DPROGRAM32=i686/Kestrum.exe
;            -DLICENSE=LICENSE -DICON=kestrum.ico -DOUTPUT=setup.exe kestrum.nsi
; One setup for every Windows: the setup itself is a 32-bit program, so that 32-bit Windows starts
; it too, and it installs the 64-bit Kestrum on 64-bit (x64) Windows and the 32-bit one elsewhere.
; It installs for the current user, without administrator rights, in
; %LOCALAPPDATA%\Programs\Kestrum, with a Start-menu shortcut and an entry among the user's
; installed programs. Where Kestrum is installed already it installs there again (an upgrade
; replaces the files in place), so there is one copy and one entry. It changes nothing while
; Kestrum runs from that folder. Its uninstaller removes what it made and nothing else. /S
; installs and uninstalls silently. Texts in Simplified Chinese, in English where Windows's
; language is not Chinese.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true
; A file that cannot be written ends the install: never "completed" with an old program.
AllowSkipFiles off

; A signed release (scripts/package-windows with a certificate): the setup and the uninstaller
; that it writes are signed as soon as each is made.
!ifdef SIGN
  !finalize 'bash "${SIGN}" "%1"' = 0
  !uninstfinalize 'bash "${SIGN}" "%1"' = 0
!endif

!include "MUI2.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define PRODUCT "Kestrum"
!define PUBLISHER "Kestrum"
; The user's own list of installed programs.
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrum"
; The exit code of a setup or uninstaller that changed nothing because Kestrum was running.
!define EXIT_KESTRUM_RUNS 2

Name "${PRODUCT}"
OutFile "${OUTPUT}"
InstallDir "$LOCALAPPDATA\Programs\Kestrum"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

Var Installed  ; the folder of the installation found at the start, or ""

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenInstalled
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; "Run Kestrum" starts it as the shortcut does, in the same folder.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION RunKestrum
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The first is used where Windows's language is none of them.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString CloseKestrum ${LANG_ENGLISH} "Kestrum is running from $INSTDIR. Close it, then choose \
  Retry."
LangString CloseKestrum ${LANG_SIMPCHINESE} "Kestrum 正在运行（$INSTDIR）。请先关闭它，再选择“重试”。"
LangString Shortcut ${LANG_ENGLISH} "Kestrum: MD5 check codes of files"
LangString Shortcut ${LANG_SIMPCHINESE} "Kestrum：计算文件的 MD5 校验码"

; The setup program's own version information.
VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "MIT License"

; Windows refuses to replace or delete a program that runs, so a Kestrum started from $INSTDIR is
; found before anything changes: its program cannot be opened for writing. The user closes it and
; retries, or cancels; a silent run cancels. Cancelling ends with EXIT_KESTRUM_RUNS, all as it was.
!macro DefineCloseKestrumFirst UN
  Function ${UN}CloseKestrumFirst
    ${Do}
      ${IfNot} ${FileExists} "$INSTDIR\Kestrum.exe"
        Return
      ${EndIf}
      ClearErrors
      FileOpen $0 "$INSTDIR\Kestrum.exe" a
      ${IfNot} ${Errors}
        FileClose $0
        Return
      ${EndIf}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(CloseKestrum)" /SD IDCANCEL IDRETRY retry
      SetErrorLevel ${EXIT_KESTRUM_RUNS}
      Quit
      retry:
    ${Loop}
  FunctionEnd
!macroend
!insertmacro DefineCloseKestrumFirst ""
!insertmacro DefineCloseKestrumFirst "un."

Function .onInit
  ; The installed folder wins over the default and over /D: two copies would share one entry and
  ; one shortcut, and uninstalling either would orphan the other.
  ReadRegStr $Installed HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $Installed != ""
    StrCpy $INSTDIR $Installed
  ${EndIf}
FunctionEnd

; Kestrum starts among the user's files, so that Browse opens there: the output folder, which
; is the working folder of a shortcut made and of a program started.
Function EnterStartFolder
  ${If} ${FileExists} "$DOCUMENTS\*.*"
    SetOutPath "$DOCUMENTS"
  ${Else}
    SetOutPath "$PROFILE"
  ${EndIf}
FunctionEnd

Function RunKestrum
  Call EnterStartFolder
  Exec '"$INSTDIR\Kestrum.exe"'
FunctionEnd

Function SkipWhenInstalled
  ${If} $Installed != ""
    Abort  ; the folder is decided: no page to choose it
  ${EndIf}
FunctionEnd

Section
  Call CloseKestrumFirst
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  ${If} ${IsNativeAMD64}
    File "/oname=Kestrum.exe" "${PROGRAM64}"
  ${Else}
    File "/oname=Kestrum.exe" "${PROGRAM32}"
  ${EndIf}
  File "/oname=LICENSE.txt" "${LICENSE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The shortcut's "start in" is the output folder.
  Call EnterStartFolder
  CreateShortCut "$SMPROGRAMS\Kestrum.lnk" "$INSTDIR\Kestrum.exe" "" "$INSTDIR\Kestrum.exe" 0 \
    SW_SHOWNORMAL "" "$(Shortcut)"
  SetOutPath "$INSTDIR"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Kestrum.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  Call un.CloseKestrumFirst
  SetShellVarContext current
  Delete "$INSTDIR\Kestrum.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"  ; only when empty: what the user put there stays
  ; The entry and the shortcut belong to the installation the entry names (the one installed
  ; last): they go when that one is gone, and an older copy elsewhere leaves them to it. Asked of
  ; the folder itself, not of its name, which may be written otherwise (another drive's letter,
  ; a short name).
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${IfNot} ${FileExists} "$0\uninstall.exe"
    Delete "$SMPROGRAMS\Kestrum.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${EndIf}
SectionEnd
