; The installer of the Windows program, built on Linux with NSIS (make-installer.sh passes the
; defines below). It installs for the current user only, without administrator rights, into
; the user's own programs folder: the program of the width that fits the machine's mail program,
; its language module and its licence, a Start-menu entry and an entry in the list of installed
; programs. /S installs and uninstalls silently; /WIDTH=32 or /WIDTH=64 chooses the width
; instead of the installer. Uninstalling removes what was installed and the uninstall entry,
; and the user's settings only when asked to (a question, or /REMOVESETTINGS when silent).
;
; Defines: VERSION (four numbers), PROGRAM32, PROGRAM64, LANGUAGE_MODULE, LICENCE, ICON, OUTFILE.

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include x64.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!define PRODUCT "Sekuvo"
!define PUBLISHER "Zebdal"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Sekuvo"
!define SETTINGS_KEY "Software\Zebhuis\Sekuvo"
!define UNINSTALLER "uninstall.exe"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Sekuvo"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} installatie"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright ${PUBLISHER}"

!define MUI_ABORTWARNING
; The installer shows the program's icon; the uninstaller keeps the one that says what it is.
!define MUI_ICON "${ICON}"
; The language chosen at install time is the uninstaller's too.
!define MUI_LANGDLL_REGISTRY_ROOT HKCU
!define MUI_LANGDLL_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "Installer Language"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Dutch"
!insertmacro MUI_LANGUAGE "English"

LangString Width32Name ${LANG_DUTCH} "Sekuvo 32-bits (voor 32-bits e-mailprogramma's)"
LangString Width32Name ${LANG_ENGLISH} "Sekuvo 32-bit (for 32-bit mail programs)"
LangString Width64Name ${LANG_DUTCH} "Sekuvo 64-bits (voor 64-bits e-mailprogramma's)"
LangString Width64Name ${LANG_ENGLISH} "Sekuvo 64-bit (for 64-bit mail programs)"
LangString RemoveSettings ${LANG_DUTCH} "Wilt u ook uw instellingen van Sekuvo verwijderen?"
LangString RemoveSettings ${LANG_ENGLISH} "Do you also want to remove your Sekuvo settings?"

Var Width

; Only one of the two programs is installed, under the one name sekuvo.exe.
Section "!$(Width32Name)" SectionWidth32
  SetOutPath "$INSTDIR"
  File "/oname=sekuvo.exe" "${PROGRAM32}"
  StrCpy $Width 32
SectionEnd

Section /o "!$(Width64Name)" SectionWidth64
  SetOutPath "$INSTDIR"
  File "/oname=sekuvo.exe" "${PROGRAM64}"
  StrCpy $Width 64
SectionEnd

Section "-Common"
  SetOutPath "$INSTDIR"
  File "/oname=sekuvo.EN" "${LANGUAGE_MODULE}"
  File "/oname=licentie.txt" "${LICENCE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  ; A fresh profile may not have its Start-menu folder yet.
  CreateDirectory "$SMPROGRAMS"
  ; The shortcut's icon is the program's first, from the program itself.
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\sekuvo.exe" "" "$INSTDIR\sekuvo.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ($Width-bits)"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\sekuvo.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The width that fits: 32-bit, the width of most mail programs' libraries, unless the machine is
; 64-bit and its mail programs are registered for 64-bit programs only. /WIDTH= decides when
; given.
Function PickWidth
  StrCpy $Width 32
  ${If} ${RunningX64}
    SetRegView 64
    EnumRegKey $0 HKLM "Software\Clients\Mail" 0
    SetRegView 32
    EnumRegKey $1 HKLM "Software\Clients\Mail" 0
    ${If} $0 != ""
    ${AndIf} $1 == ""
      StrCpy $Width 64
    ${EndIf}
  ${EndIf}
  ${GetParameters} $2
  ClearErrors
  ${GetOptions} $2 "/WIDTH=" $3
  ${IfNot} ${Errors}
    ${If} $3 == 32
      StrCpy $Width 32
    ${ElseIf} $3 == 64
    ${AndIf} ${RunningX64}
      StrCpy $Width 64
    ${EndIf}
  ${EndIf}
FunctionEnd

Function .onInit
  SetShellVarContext current
  !insertmacro MUI_LANGDLL_DISPLAY
  Call PickWidth
  ${If} $Width == 64
    !insertmacro UnselectSection ${SectionWidth32}
    !insertmacro SelectSection ${SectionWidth64}
  ${EndIf}
  ${IfNot} ${RunningX64}
    ; A 32-bit Windows cannot run the 64-bit program.
    SectionSetFlags ${SectionWidth64} ${SF_RO}
  ${EndIf}
FunctionEnd

; The two programs are alternatives: choosing one leaves the other.
Function .onSelChange
  ${If} ${SectionIsSelected} ${SectionWidth64}
  ${AndIf} $Width == 32
    !insertmacro UnselectSection ${SectionWidth32}
    StrCpy $Width 64
  ${ElseIf} ${SectionIsSelected} ${SectionWidth32}
  ${AndIf} $Width == 64
    !insertmacro UnselectSection ${SectionWidth64}
    StrCpy $Width 32
  ${ElseIfNot} ${SectionIsSelected} ${SectionWidth32}
  ${AndIfNot} ${SectionIsSelected} ${SectionWidth64}
    ; One of them stays chosen.
    ${If} $Width == 64
      !insertmacro SelectSection ${SectionWidth64}
    ${Else}
      !insertmacro SelectSection ${SectionWidth32}
    ${EndIf}
  ${EndIf}
FunctionEnd

Function un.onInit
  SetShellVarContext current
  !insertmacro MUI_UNGETLANGUAGE
FunctionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\sekuvo.exe"
  Delete "$INSTDIR\sekuvo.EN"
  Delete "$INSTDIR\licentie.txt"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only when empty: what the user put there stays.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    Goto removeSettings
  ${EndIf}
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(RemoveSettings)" /SD IDNO IDNO done
  removeSettings:
    DeleteRegKey HKCU "${SETTINGS_KEY}"
    DeleteRegKey /ifempty HKCU "Software\Zebhuis"
  done:
SectionEnd
