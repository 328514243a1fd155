; Kestrum's setup program for Windows, made with NSIS 3 on Linux by scripts/package-windows:
;   makensis -DARCH=x64|x86 -DVERSION=1.0.0.1 -DPROGRAM=Kestrum.exe -DLICENSE=LICENSE
;            -DICON=kestrum.ico -DOUTPUT=setup.exe kestrum.nsi
; It installs the program of its own width for the current user, without administrator rights,
; in %LOCALAPPDATA%\Programs\Kestrum, with a Start-menu shortcut and an entry among the user's
; installed programs; its uninstaller removes what it made and nothing else. /S installs and
; uninstalls silently. Texts in Simplified Chinese, in English where Windows's language is not
; Chinese.
Unicode true
!if "${ARCH}" == "x64"
  Target amd64-unicode
!endif
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Kestrum"
!define PUBLISHER "Kestrum"
; The user's own list of installed programs.
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrum"

Name "${PRODUCT}"
OutFile "${OUTPUT}"
InstallDir "$LOCALAPPDATA\Programs\Kestrum"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\Kestrum.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The first is used where Windows's language is none of them.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString WrongWidth ${LANG_ENGLISH} "This is the 32-bit Kestrum. This Windows is 64-bit, and the \
  x64 setup fits it better. Install the 32-bit program anyway?"
LangString WrongWidth ${LANG_SIMPCHINESE} "这是 32 位的 Kestrum。此 Windows 为 64 位，x64 安装程序更适合。\
  仍要安装 32 位程序吗？"
LangString Needs64 ${LANG_ENGLISH} "This setup is for 64-bit Windows. Please use the x86 setup."
LangString Needs64 ${LANG_SIMPCHINESE} "此安装程序用于 64 位 Windows，请使用 x86 安装程序。"
LangString Shortcut ${LANG_ENGLISH} "Kestrum: MD5 check codes of files"
LangString Shortcut ${LANG_SIMPCHINESE} "Kestrum：计算文件的 MD5 校验码"

; The setup program's own version information.
VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} ${ARCH} setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "MIT License"

Function .onInit
  !if "${ARCH}" == "x64"
    ${IfNot} ${RunningX64}
      MessageBox MB_OK|MB_ICONSTOP "$(Needs64)" /SD IDOK
      Abort
    ${EndIf}
  !else
    ${If} ${RunningX64}
      MessageBox MB_YESNO|MB_ICONINFORMATION "$(WrongWidth)" /SD IDYES IDYES +2
      Abort
    ${EndIf}
  !endif
FunctionEnd

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "/oname=Kestrum.exe" "${PROGRAM}"
  File "/oname=LICENSE.txt" "${LICENSE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Kestrum.lnk" "$INSTDIR\Kestrum.exe" "" "$INSTDIR\Kestrum.exe" 0 \
    SW_SHOWNORMAL "" "$(Shortcut)"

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
  SetShellVarContext current
  Delete "$SMPROGRAMS\Kestrum.lnk"
  Delete "$INSTDIR\Kestrum.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"  ; only when empty: what the user put there stays
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
