; The Windows installer of Project1 (FIX CODICE PERSONALE), made by makensis from the
; cross build: cmake --build build-windows --target installer (cmake/windows-installer.cmake
; gives the defines below).
;
;   VERSION      the program's version, x.y.z
;   EXE          the Project1.exe to install
;   ICON         the program's icon (src/window/MAINICON.ico)
;   CREDENTIALS  the delivered credentials setting (config/Project1.credentials)
;   OUTFILE      the installer to write
;
; It installs for the whole machine (Program Files, the common Start menu, the
; Add/Remove Programs entry) and gives the account that runs it its own credentials
; setting, %APPDATA%\Project1\Project1.credentials, where the program looks first. The
; uninstaller removes what it installed and nothing of the user's.

Unicode true
; A 64-bit installer: the program is 64-bit, and so Program Files and the registry are
; the native ones (no redirection to the 32-bit views).
Target amd64-unicode

!ifndef VERSION | EXE | ICON | CREDENTIALS | OUTFILE
    !error "makensis needs -DVERSION, -DEXE, -DICON, -DCREDENTIALS and -DOUTFILE"
!endif

!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define PRODUCT "FIX CODICE PERSONALE"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Project1"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define SETTING_NAME "Project1.credentials"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
SetCompressor /SOLID lzma
RequestExecutionLevel admin
InstallDir "$PROGRAMFILES64\Project1"
; A new version goes where the one before it went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

LoadLanguageFile "${NSISDIR}\Contrib\Language files\Italian.nlf"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ITALIAN} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ITALIAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ITALIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ITALIAN} "FileDescription" "Installazione di ${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ITALIAN} "CompanyName" "Project1"
VIAddVersionKey /LANG=${LANG_ITALIAN} "LegalCopyright" "Project1"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    SetRegView 64
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

; Runs icacls with the arguments on the stack's top; leaves its exit status there.
Function Icacls
    Exch $0
    nsExec::ExecToLog '"$SYSDIR\icacls.exe" $0'
    Exch
    Pop $0
FunctionEnd

!macro Icacls ARGUMENTS
    Push `${ARGUMENTS}`
    Call Icacls
    Pop $R9
    ; Not 0: a failure, or nsExec's "error" when it could not start it.
    ${If} $R9 != 0
        StrCpy $R8 1
    ${EndIf}
!macroend

; The delivered setting, as the account's own, unless the account has one already
; (then nothing is touched). The installer runs elevated, so whatever it creates is
; owned by the Administrators group, and the program refuses a setting that is not
; its user's; icacls gives the folder and the file to the user and leaves them the
; program's own owner-only list: the user, SYSTEM and the Administrators, nothing
; inherited. Until then the file has only the access list of the user's profile,
; which lets no other user in either. Project1 --init-credentials does not fit here:
; it asks on a terminal, which the installer has not, and run from the installer it
; would make the file the Administrators' too.
Function InstallCredentials
    StrCpy $1 "$APPDATA\Project1"
    StrCpy $2 "$1\${SETTING_NAME}"
    ${If} ${FileExists} "$2"
        DetailPrint "Impostazione delle credenziali già presente, lasciata com'è: $2"
        Return
    ${EndIf}
    ReadEnvStr $3 USERNAME
    ReadEnvStr $4 USERDOMAIN
    ${If} $4 != ""
        StrCpy $3 "$4\$3"
    ${EndIf}
    StrCpy $R8 0
    ${IfNot} ${FileExists} "$1\*.*"
        CreateDirectory "$1"
        !insertmacro Icacls `"$1" /setowner "$3"`
        !insertmacro Icacls `"$1" /inheritance:r /grant:r "$3:(OI)(CI)F" *S-1-5-18:(OI)(CI)F *S-1-5-32-544:(OI)(CI)F`
    ${EndIf}
    SetOutPath "$1"
    File "/oname=${SETTING_NAME}" "${CREDENTIALS}"
    !insertmacro Icacls `"$2" /setowner "$3"`
    !insertmacro Icacls `"$2" /inheritance:r /grant:r "$3:F" *S-1-5-18:F *S-1-5-32-544:F`
    ${If} $R8 != 0
        MessageBox MB_OK|MB_ICONEXCLAMATION "Non è stato possibile rendere l'impostazione delle credenziali leggibile solo da $3:$\r$\n$2$\r$\n$\r$\nEseguire dal suo account:$\r$\nicacls $\"$2$\" /inheritance:r /grant:r $\"%USERNAME%$\":F" /SD IDOK
    ${EndIf}
FunctionEnd

Section
    SetOutPath "$INSTDIR"
    File "/oname=Project1.exe" "${EXE}"
    File "/oname=Project1.ico" "${ICON}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    SetShellVarContext all
    CreateShortCut "${SHORTCUT}" "$INSTDIR\Project1.exe" "" "$INSTDIR\Project1.ico" 0

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Project1"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Project1.ico"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"

    SetShellVarContext current
    Call InstallCredentials
SectionEnd

; Only what the installer put there: the user's settings, journals and reports in
; %APPDATA%\Project1 stay, and so do files placed beside the program by hand (the
; client library), with the folder that holds them.
Section "Uninstall"
    SetShellVarContext all
    Delete "${SHORTCUT}"
    Delete "$INSTDIR\Project1.exe"
    Delete "$INSTDIR\Project1.ico"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
