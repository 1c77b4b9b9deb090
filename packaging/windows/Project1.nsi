; The Windows installer of Project1 (FIX CODICE PERSONALE), made by makensis from the
; cross build: cmake --build build-windows --target installer (cmake/windows-installer.cmake
; gives the defines below).
;
;   VERSION      the program's version, x.y.z
;   EXE          the Project1.exe to install
;   ICON         the program's icon (src/window/MAINICON.ico)
;   CREDENTIALS  the delivered credentials setting (config/Project1.credentials)
;   LICENSE      the licence's text (LICENSE: the Apache License 2.0)
;   OUTFILE      the installer to write
;
; It installs for the whole machine (Program Files, the common Start menu, the
; Add/Remove Programs entry) and gives the account that runs it its own credentials
; setting, %APPDATA%\Project1\Project1.credentials, where the program looks first. The
; uninstaller removes what it installed and nothing of the user's.
;
; It also offers the folder where every run first takes a copy of both databases, on a
; page of its own (empty for none), or for a quiet install /BACKUP_FOLDER=FOLDER; the
; folder must exist and take a new file, as a run needs, or the install does not go
; on. It becomes the setting's line backup_folder=FOLDER.

Unicode true
; A 64-bit installer: the program is 64-bit, and so Program Files and the registry are
; the native ones (no redirection to the 32-bit views).
Target amd64-unicode

!ifndef VERSION | EXE | ICON | CREDENTIALS | LICENSE | OUTFILE
    !error "makensis needs -DVERSION, -DEXE, -DICON, -DCREDENTIALS, -DLICENSE and -DOUTFILE"
!endif

!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "nsDialogs.nsh"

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
VIAddVersionKey /LANG=${LANG_ITALIAN} "LegalCopyright" "The Project1 authors, Apache License 2.0"

; The licence first, as the Debian package's copyright file gives it; it is installed
; beside the program too.
LicenseData "${LICENSE}"
Page license
Page directory
Page custom BackupFolderPage BackupFolderPageLeave
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The details' last line: one attribute serves both, so it is a variable, set by each.
Var CompletedWords
CompletedText "$CompletedWords"
; The language file's own has a typo ("Disisntallazione").
UninstallSubCaption 2 ": Disinstallazione completata"

; The backup folder chosen ("" for none), and the page's controls.
Var BackupFolder
Var BackupFolderField

Function .onInit
    SetRegView 64
    StrCpy $CompletedWords "Installazione completata"
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/BACKUP_FOLDER=" $BackupFolder
    ${If} ${Errors}
        StrCpy $BackupFolder ""
    ${EndIf}
    ; A quiet install shows no page: the folder given is checked here, before anything
    ; is installed.
    ${If} ${Silent}
    ${AndIf} $BackupFolder != ""
        Call CheckBackupFolder
        ${If} $R9 != ""
            MessageBox MB_OK|MB_ICONSTOP "$R9" /SD IDOK
            SetErrorLevel 2
            Abort
        ${EndIf}
    ${EndIf}
FunctionEnd

; $R9: why a run could not copy the databases into $BackupFolder, or "" when it can:
; the folder exists and a new file can be made in it (made and removed again).
Function CheckBackupFolder
    StrCpy $R9 ""
    ${IfNot} ${FileExists} "$BackupFolder\*.*"
        StrCpy $R9 "La cartella delle copie di sicurezza non esiste: $BackupFolder$\r$\nCrearla prima, o indicarne un'altra (vuota per nessuna)."
        Return
    ${EndIf}
    StrCpy $R8 "$BackupFolder\Project1-prova-scrittura.tmp"
    ${If} ${FileExists} "$R8"
        StrCpy $R9 "Nella cartella delle copie di sicurezza c'è già $R8: toglierlo, o indicare un'altra cartella."
        Return
    ${EndIf}
    ClearErrors
    FileOpen $R7 "$R8" w
    ${If} ${Errors}
        StrCpy $R9 "Nella cartella delle copie di sicurezza non si può scrivere: $BackupFolder$\r$\nIndicarne un'altra (vuota per nessuna)."
        Return
    ${EndIf}
    FileClose $R7
    Delete "$R8"
FunctionEnd

Function BackupFolderPage
    nsDialogs::Create 1018
    Pop $0
    ${If} $0 == error
        Abort
    ${EndIf}
    ${NSD_CreateLabel} 0 0 100% 36u "Cartella delle copie di sicurezza: prima di ogni conversione il programma vi copia i due database. Lasciarla vuota per nessuna copia."
    Pop $0
    ${NSD_CreateText} 0 40u 80% 12u "$BackupFolder"
    Pop $BackupFolderField
    ${NSD_CreateButton} 82% 39u 18% 14u "Sfoglia..."
    Pop $0
    ${NSD_OnClick} $0 BrowseBackupFolder
    nsDialogs::Show
FunctionEnd

Function BrowseBackupFolder
    ${NSD_GetText} $BackupFolderField $1
    nsDialogs::SelectFolderDialog "Cartella delle copie di sicurezza" "$1"
    Pop $1
    ${If} $1 != error
        ${NSD_SetText} $BackupFolderField "$1"
    ${EndIf}
FunctionEnd

; A folder that cannot take the copies keeps the page, saying why.
Function BackupFolderPageLeave
    ${NSD_GetText} $BackupFolderField $BackupFolder
    ${If} $BackupFolder != ""
        Call CheckBackupFolder
        ${If} $R9 != ""
            MessageBox MB_OK|MB_ICONEXCLAMATION "$R9"
            Abort
        ${EndIf}
    ${EndIf}
FunctionEnd

Function un.onInit
    SetRegView 64
    StrCpy $CompletedWords "Disinstallazione completata"
FunctionEnd

; $R0: the security identifier of the account the installer runs as, in its text
; form (S-1-5-21-...); empty when it cannot be read.
Function AccountSid
    StrCpy $R0 ""
    System::Call 'kernel32::GetCurrentProcess() p .r0'
    ; TOKEN_QUERY
    System::Call 'advapi32::OpenProcessToken(p r0, i 8, *p .r1) i .r2'
    ${If} $2 == 0
        Return
    ${EndIf}
    ; TokenUser: its size first.
    System::Call 'advapi32::GetTokenInformation(p r1, i 1, p 0, i 0, *i .r2)'
    System::Alloc $2
    Pop $3
    System::Call 'advapi32::GetTokenInformation(p r1, i 1, p r3, i r2, *i .r2) i .r0'
    ${If} $0 != 0
        ; TOKEN_USER begins with the SID's address.
        System::Call '*$3(p .r0)'
        System::Call 'advapi32::ConvertSidToStringSidW(p r0, *p .r2) i .r0'
        ${If} $0 != 0
            System::Call 'kernel32::lstrcpynW(w .R0, p r2, i ${NSIS_MAX_STRLEN})'
            System::Call 'kernel32::LocalFree(p r2)'
        ${EndIf}
    ${EndIf}
    System::Free $3
    System::Call 'kernel32::CloseHandle(p r1)'
FunctionEnd

; Makes the folder ($1 "folder") or the empty file ($1 "file") $0 with the owner and
; access list of the security descriptor $2 (SDDL), given when it is made (never
; through a link: a file that stands there makes it fail), as the program makes its
; own private files; $3 is 0 when that worked.
Function MakeOwnerOnly
    StrCpy $3 1
    System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w r2, i 1, *p .r4, p 0) i .r5'
    ${If} $5 == 0
        Return
    ${EndIf}
    ; SECURITY_ATTRIBUTES, laid out for 64 bits: length, (padding), descriptor,
    ; inherit handle, (padding).
    System::Call '*(i 24, i 0, p r4, i 0, i 0) p .r6'
    ${If} $1 == "folder"
        System::Call 'kernel32::CreateDirectoryW(w r0, p r6) i .r5'
        ${If} $5 != 0
            StrCpy $3 0
        ${EndIf}
    ${Else}
        ; GENERIC_WRITE, shared with no one, CREATE_NEW, FILE_ATTRIBUTE_NORMAL.
        System::Call 'kernel32::CreateFileW(w r0, i 0x40000000, i 0, p r6, i 1, i 0x80, p 0) p .r5'
        ${If} $5 != -1
            System::Call 'kernel32::CloseHandle(p r5)'
            StrCpy $3 0
        ${EndIf}
    ${EndIf}
    System::Free $6
    System::Call 'kernel32::LocalFree(p r4)'
FunctionEnd

; The delivered setting, as the account's own, unless the account has one already
; (then nothing is touched). The installer runs elevated, so what it creates would be
; owned by the Administrators group, and the program refuses a setting that is not
; its user's. So the folder (when the installer makes it) and the file are made
; owned by the account, with the program's own owner-only list: the account, SYSTEM
; and the Administrators, full access, nothing inherited; the delivered text is then
; written into the file, which keeps them. Project1 --init-credentials does not fit
; here: it asks on a terminal, which the installer has not, and run from the
; installer it would make the file the Administrators'.
Function InstallCredentials
    StrCpy $8 "$APPDATA\Project1"
    StrCpy $9 "$8\${SETTING_NAME}"
    ${If} ${FileExists} "$9"
        DetailPrint "Impostazione delle credenziali già presente, lasciata com'è: $9"
        Call AddBackupFolder
        Return
    ${EndIf}
    Call AccountSid
    StrCpy $R1 1
    ${If} $R0 != ""
        StrCpy $R1 0
    ${EndIf}
    ${If} $R1 == 0
    ${AndIfNot} ${FileExists} "$8\*.*"
        StrCpy $0 "$8"
        StrCpy $1 "folder"
        StrCpy $2 "O:$R0D:P(A;OICI;FA;;;$R0)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"
        Call MakeOwnerOnly
        StrCpy $R1 $3
    ${EndIf}
    ${If} $R1 == 0
        StrCpy $0 "$9"
        StrCpy $1 "file"
        StrCpy $2 "O:$R0D:P(A;;FA;;;$R0)(A;;FA;;;SY)(A;;FA;;;BA)"
        Call MakeOwnerOnly
        StrCpy $R1 $3
    ${EndIf}
    ${If} $R1 == 0
        SetOutPath "$8"
        File "/oname=${SETTING_NAME}" "${CREDENTIALS}"
        Call AddBackupFolder
    ${Else}
        DetailPrint "Impostazione delle credenziali non scritta: $9"
        MessageBox MB_OK|MB_ICONEXCLAMATION "Non è stato possibile scrivere l'impostazione delle credenziali leggibile solo dal suo utente:$\r$\n$9$\r$\n$\r$\nLa scrive, dall'account che usa il programma:$\r$\n$\"$INSTDIR\Project1.exe$\" --init-credentials" /SD IDOK
    ${EndIf}
FunctionEnd

; The line backup_folder= for the folder chosen, added at the end of the setting $9
; (which keeps its owner and access list), unless the setting names a folder already:
; a second line would make the program refuse the setting. The line is in the ANSI
; code page, as the program reads the setting.
Function AddBackupFolder
    ${If} $BackupFolder == ""
        Return
    ${EndIf}
    ClearErrors
    FileOpen $0 "$9" r
    ${If} ${Errors}
        DetailPrint "Cartella delle copie di sicurezza non scritta: $9 non si può leggere."
        Return
    ${EndIf}
    StrCpy $2 ""
    ${Do}
        ClearErrors
        FileRead $0 $1
        ${If} ${Errors}
            ${Break}
        ${EndIf}
        StrCpy $3 $1 14
        ${If} $3 == "backup_folder="
            StrCpy $2 "there"
        ${EndIf}
    ${Loop}
    ; Whether the last line ends, so that the new one starts a line of its own.
    StrCpy $4 10
    FileSeek $0 0 END $5
    ${If} $5 > 0
        FileSeek $0 -1 END
        FileReadByte $0 $4
    ${EndIf}
    FileClose $0
    ${If} $2 == "there"
        DetailPrint "L'impostazione indica già una cartella delle copie di sicurezza, lasciata com'è: $9"
        Return
    ${EndIf}
    ClearErrors
    FileOpen $0 "$9" a
    ${If} ${Errors}
        DetailPrint "Cartella delle copie di sicurezza non scritta in $9"
        MessageBox MB_OK|MB_ICONEXCLAMATION "Non è stato possibile scrivere la cartella delle copie di sicurezza in:$\r$\n$9$\r$\n$\r$\nAggiungere a mano la riga:$\r$\nbackup_folder=$BackupFolder" /SD IDOK
        Return
    ${EndIf}
    FileSeek $0 0 END
    ${If} $4 != 10
        FileWrite $0 "$\r$\n"
    ${EndIf}
    FileWrite $0 "backup_folder=$BackupFolder$\r$\n"
    FileClose $0
    DetailPrint "Cartella delle copie di sicurezza: $BackupFolder"
FunctionEnd

Section
    SetOutPath "$INSTDIR"
    File "/oname=Project1.exe" "${EXE}"
    File "/oname=Project1.ico" "${ICON}"
    File "/oname=LICENSE.txt" "${LICENSE}"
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

; Only what the installer put there, and only when the program is not running: the
; user's settings, journals and reports in
; %APPDATA%\Project1 stay, and so do files placed beside the program by hand (the
; client library), with the folder that holds them.
Section "Uninstall"
    ; While the program runs, Windows keeps its file: the rest removed without it would
    ; leave it behind with nothing to remove it. So it goes first, or nothing goes.
    ClearErrors
    Delete "$INSTDIR\Project1.exe"
    ${If} ${Errors}
        DetailPrint "Project1.exe è in uso: nulla è stato tolto."
        MessageBox MB_OK|MB_ICONSTOP "Project1.exe è in uso: chiudere il programma (in ogni sessione aperta sul computer), poi avviare di nuovo la disinstallazione.$\r$\n$\r$\nNulla è stato tolto." /SD IDOK
        SetErrorLevel 2
        Abort "Disinstallazione non eseguita: Project1.exe è in uso."
    ${EndIf}
    SetShellVarContext all
    Delete "${SHORTCUT}"
    Delete "$INSTDIR\Project1.ico"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
