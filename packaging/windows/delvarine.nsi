; The Windows installer: per user, no administrator rights, a Start menu
; entry and an uninstaller. Made by tools/windows/package.
; 64-bit, as the program is; Wine without its 32-bit part runs it too.
Target amd64-unicode
!include MUI2.nsh

Name "Delvarine ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Delvarine"
InstallDirRegKey HKCU "Software\Delvarine\Install" "Folder"
SetCompressor /SOLID lzma
BrandingText "Delvarine ${VERSION}"

!define MUI_FINISHPAGE_RUN "$INSTDIR\delvarine.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Delvarine"

Section
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Delvarine"
  CreateShortcut "$SMPROGRAMS\Delvarine\Delvarine.lnk" "$INSTDIR\delvarine.exe"
  WriteRegStr HKCU "Software\Delvarine\Install" "Folder" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Delvarine"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Delvarine developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\delvarine.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The logs, tx.txt and the settings are the user's and stay.
Section "Uninstall"
  Delete "$SMPROGRAMS\Delvarine\Delvarine.lnk"
  RMDir "$SMPROGRAMS\Delvarine"
!include "${UNINSTALL_FILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Delvarine\Install"
SectionEnd
