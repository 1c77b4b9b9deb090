#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the operator reads, in the window's boxes, on the terminal and in the errors:
// every sentence in one place, so that the window and the command line say the same
// thing and a repeated phrase reads the same everywhere. The texts are bytes in the
// local 8-bit encoding; names, paths and codes are passed in as they are shown.
namespace texts {

// ---- Pieces of the messages

// "TEXT", as codes and names are shown.
std::string quoted(const std::string& text);
// The first `shown` items, then how many more there are.
std::string joined(const std::vector<std::string>& items, std::size_t shown = 5);

// ---- How a message is shown

enum class LineEnds {
    Box,       // as the run writes them, CR LF between lines
    Terminal,  // LF only
};

// A message as the window's error box shows it: a full stop appended when its last
// byte sorts above "." (so not after "!", ")" or a quote). On a terminal CR LF becomes
// LF.
std::string boxText(const std::string& message, LineEnds lineEnds = LineEnds::Box);

// ---- Why a private file (the credentials, a journal, their folder) is refused

inline constexpr const char* kFileMissing = "non esiste";
inline constexpr const char* kFileIsLink = "è un collegamento simbolico";
inline constexpr const char* kNotRegularFile = "non è un file normale";
inline constexpr const char* kNotAFolder = "non è una cartella";
inline constexpr const char* kOtherUsersFile = "appartiene a un altro utente";
inline constexpr const char* kOthersHaveAccess = "è accessibile ad altri utenti";
std::string tooLarge(std::size_t maxBytes);

// ---- The window's boxes, in the system's own words

inline constexpr const char* kConfirmationTitle = "Information";
inline constexpr const char* kStartupFailureTitle = "Application Error";
// The box of an error that stops the start: %1 the error's kind, %2 the executable's
// name, %3 the address, %4 the message as its box shows it.
inline constexpr const char* kStartupReport = "Exception %1 in module %2 at %3.\r\n%4\r\n";

// ---- The credentials setting

// "Il file delle credenziali FILE REASON", the reason one of the texts above or below.
std::string credentialsFileRefused(const std::string& file, const std::string& reason);
// The reasons above, with what the operator is to do.
extern const std::string kCredentialsLink;
extern const std::string kCredentialsOtherOwner;
std::string credentialsOthersHaveAccess(const std::string& ownerOnlyHint);
std::string credentialsCannotOpen(const std::string& reason);
std::string credentialsCannotRead(const std::string& reason);
std::string credentialsInvalidLine(std::size_t line);
std::string credentialsRepeatedLine(const std::string& name, std::size_t line);
std::string credentialsValueTooLong(const std::string& name, std::size_t maxBytes);
inline constexpr const char* kCredentialsIncomplete = "deve contenere user_name=... e password=...";

// No setting in either place the program looks: where it was looked for, where it
// belongs and, when deliveredSetting is not empty, the delivered one to copy there.
// An empty userConfigFolder means that the user's folder is unknown.
std::string missingCredentials(const std::string& fileName, const std::string& userConfigFolder,
                               const std::string& executableFolder,
                               const std::string& ownerOnlyHint,
                               const std::string& deliveredSetting);

// The user has no setting of their own, and the one beside the executable is another
// user's or closed to this one: where theirs belongs and what writes it.
std::string credentialsOfAnotherUser(const std::string& userFile, const std::string& otherFile,
                                     const std::string& ownerOnlyHint);

// ---- The command line

std::string usageText(const std::string& programName);
// The usage error's line and where the help is.
std::string usageErrorText(const std::string& programName, const std::string& error);
std::string repeatedOption(const std::string& name);
std::string optionWithoutValue(const std::string& name);
std::string unknownOption(const std::string& name);
std::string unexpectedArgument(const std::string& argument);
std::string missingValue(const std::string& name);
std::string missingDatabase(const std::string& name);

extern const std::string kInitCredentialsAlone;
extern const std::string kNoTerminalToAsk;
// Standard output could not be written (a full disk, /dev/full).
extern const std::string kOutputNotWritten;
extern const std::string kNoUserDataFolder;
extern const std::string kNotConfirmed;
// After a stop signal; lastProgress may be empty.
std::string stoppedBySignal(const std::string& lastProgress);
std::string reportLine(const std::string& path);
// --backup: the copies of both databases taken before the run's first change.
extern const std::string kBackupWithCheck;
// An undo follows the conversion's own setting for the appointments.
extern const std::string kUndoWithoutAppointments;
extern const std::string kTakingBackups;
// "Copia di sicurezza del database dei pazienti", side as kPatientsSide below.
std::string backupLabel(const std::string& side);
std::string backupLine(const std::string& side, const std::string& file);
// The question's line when the setting names a backup folder.
std::string backupAnnounced(const std::string& folder);
std::string backupNotTaken(const std::string& side, const std::string& database,
                           const std::string& file, const std::string& error);
std::string backupFolderNotWritable(const std::string& reason);
// The same when the folder is not there, or the user may not write in it: the folder
// of --backup, and the setting's, whose words are the window's (the command line
// turns them into its own).
extern const std::string kBackupFolderMissing;
extern const std::string kBackupFolderNotWritable;
extern const std::string kSettingBackupFolderMissing;
extern const std::string kSettingBackupFolderNotWritable;
// Where a run's backup folder was named.
enum class BackupFolderFrom { Option, Setting };
// The check's last line: the gbak commands that take the same copies by hand.
// serverPassword: a command goes to a server, which wants the password as well; gbak
// takes it from ISC_PASSWORD, which the line sets from a prompt, never shown. undo:
// the check is an undo's.
std::string backupSuggestion(const std::string& commands, bool serverPassword, bool undo);
// The question's first line, with the answer given or the one asked for.
std::string answeredByOption(const std::string& question);
std::string askedOnTerminal(const std::string& question);
// An answer that is neither Yes nor No, before the question is asked again.
extern const std::string kAnswerYesOrNo;
std::string progressBarCount(std::size_t done, std::size_t total);
std::string progressLineCount(std::size_t done, std::size_t total);
std::string remainingTime(const std::string& duration);

// ---- The run's question, progress and end

inline constexpr const char* kConfirmText = "Avviare la conversione?";
inline constexpr const char* kProgressPrefix = "Ultimo Numero utilizzato: ";
inline constexpr const char* kEndText = "Finito!";
// Added to the question when the run completes an interrupted one.
inline constexpr const char* kResumeLine =
    "Una conversione precedente si è interrotta: verrà completata.";
// The resumed run's second line, whereAndWhen as below.
std::string resumeLines(const std::string& whereAndWhen);
std::string strayJournalLine(const std::string& file);
extern const std::string kWritingJournal;
extern const std::string kCountingMovedRows;
extern const std::string kEndingWaitingWrites;
// done: the table's count is known; otherwise rows read so far.
std::string readingTable(const std::string& table, std::size_t rows, bool done);

// ---- Where and when a run began

// The role of a database in "del database ROLE NAME".
inline constexpr const char* kPatientsRole = "dei pazienti";
inline constexpr const char* kConfigRole = "di configurazione";
// "il DATE sulla postazione HOST (utente USER)"; host and user may be empty.
std::string whereAndWhen(const std::string& startedAt, const std::string& hostName,
                         const std::string& osUser);
std::string unfinishedRun(const std::string& whereAndWhen);

// ---- Refusals before any change

// holder: the sentences that name the attachment holding the lock (see
// markedConversion), or "".
std::string runAtWork(const std::string& whereAndWhen, const std::string& role,
                      const std::string& holder = "");
std::string runTableRights(const std::string& table, const std::string& role,
                           const std::string& database);
std::string runTableNotCreated(const std::string& table, const std::string& role,
                               const std::string& database, const std::string& serverError);
std::string runRecordChanged(const std::string& role, const std::string& database);
std::string tableHeld(const std::string& table, const std::string& role);
// The same when the holder is another conversion, named by markedConversion.
std::string tableHeldByConversion(const std::string& table, const std::string& role,
                                  const std::string& holder);
// Another conversion's attachment: where it runs, since when it holds the databases
// and what to do if its workstation went silent, with the command that ends it.
std::string markedConversion(const std::string& since, const std::string& hostName,
                             const std::string& osUser, const std::string& remoteAddress,
                             const std::string& databaseUser, const std::string& attachmentId,
                             const std::string& role);
inline constexpr const char* kAppointmentTables = "degli appuntamenti";
std::string badgeTooNarrow(const std::string& table, const std::string& capacity,
                           const std::string& longestCode);
std::string badgeWidth(std::int64_t characters);
std::string badgeLargest(std::int64_t largest);
extern const std::string kPatientsReadOnly;
extern const std::string kConfigReadOnly;
extern const std::string kTablesNotFromOpenDatabase;
std::string tablesNotRead(const std::string& error);
// No table left to update; passedOver the lines of the entries read, or "" when the
// section lists none.
std::string noTableToUpdate(const std::string& passedOver);
std::string passedOverLine(const std::string& entry, const std::string& reason);
std::string appointmentsSettingDiffers(bool startedWithAppointments);
std::string codesChangedMeanwhile(const std::string& patientsDatabase, const std::string& patients);
std::string changedPatient(const std::string& id, const std::string& code,
                           const std::string& original, const std::string& newCode);
std::string addedWithRunCodes(const std::string& patients, std::size_t runPatients);
std::string clashingPatient(const std::string& id, const std::string& code,
                            const std::string& owner);
std::string halfConverted(std::size_t converted, const std::string& id, const std::string& original,
                          const std::string& holder);
// appointments: whether the appointment tables are reserved too.
std::string otherAttachmentsWarning(std::size_t count, const std::string& sources,
                                    bool appointments);
// A write of another workstation that waited for the run's end: "la postazione
// SOURCE, utente USER, in attesa dal SINCE sul database ROLE con: STATEMENT".
std::string waitingWrite(const std::string& role, const std::string& source,
                         const std::string& user, const std::string& since,
                         const std::string& statement);
// Added to the end message: the writes whose connection the run closed.
std::string endedWaitingWrites(const std::vector<std::string>& writes);
// Shown while a write that the run may not end keeps it from letting go.
std::string writeStillWaiting(const std::string& write, std::size_t count);
std::string stoppedWhileWriteWaits(const std::string& write);
// Added to the question when the database user sees only its own connections.
std::string otherUsersUnseen(const std::string& user);
inline constexpr const char* kEndedWriteLabel = "Modifica in attesa non salvata";
std::string attachmentSource(const std::string& host, const std::string& program);

// Why an entry of the appointment tables' list is passed over.
inline constexpr const char* kNotPlainTableName = "non è un nome di tabella semplice";
inline constexpr const char* kRepeatedInList = "ripetuta nell'elenco";
inline constexpr const char* kTableNotFound = "tabella non trovata";
inline constexpr const char* kTableMissing = "tabella inesistente";
inline constexpr const char* kTableWithoutBadge = "tabella senza colonna BADGE";
inline constexpr const char* kReservedWord = "parola riservata di SQL, non un nome di tabella";
inline constexpr const char* kNameTooLong = "nome più lungo di 31 caratteri";
std::string tableError(const std::string& table, const std::string& error);

// ---- The journal and the run's records

// "nel database dei pazienti NAME", where a journal is read from.
std::string inPatientsDatabase(const std::string& database);
std::string journalNotWritten(const std::string& folder, const std::string& reason);
std::string journalDamaged(const std::string& where, const std::string& what);
std::string journalUnreadable(const std::string& file, const std::string& reason);
std::string journalAltered(const std::string& where);
std::string journalOfAnotherRun(const std::string& where);
// What is damaged in a journal.
inline constexpr const char* kDamagedOrder =
    "i nuovi codici non sono 1, 2, 3... nell'ordine della conversione";
inline constexpr const char* kDamagedHeader = "intestazione";
inline constexpr const char* kDamagedEmptyLine = "riga vuota";
inline constexpr const char* kDamagedPatient = "paziente";
inline constexpr const char* kDamagedTable = "tabella";
inline constexpr const char* kDamagedRepeatedTable = "tabella ripetuta";
inline constexpr const char* kDamagedRows = "righe degli appuntamenti";
inline constexpr const char* kDamagedPassedOver = "tabella esclusa";
inline constexpr const char* kDamagedCounts = "conteggi";
inline constexpr const char* kDamagedAfterEnd = "righe dopo la fine";
inline constexpr const char* kDamagedUnknownLine = "riga sconosciuta";
inline constexpr const char* kDamagedIncomplete = "incompleto";
inline constexpr const char* kDamagedValue = "valore non valido";
inline constexpr const char* kDamagedNoDigest = "manca la somma di controllo";
inline constexpr const char* kDamagedDigest = "la somma di controllo non corrisponde al contenuto";
// The configuration database does not carry the patients database's run, or the
// other way round; otherRun is "" when the configuration database holds none.
std::string configDatabaseDiffers(const std::string& patientsDatabase, const std::string& run,
                                  const std::string& configDatabase, const std::string& otherRun);
std::string patientsDatabaseDiffers(const std::string& configDatabase, const std::string& run,
                                    const std::string& patientsDatabase);
// ownerOnlyHint: the system's command that makes the folder the user's alone.
std::string journalFolderNotPrivate(const std::string& folder, const std::string& reason,
                                    const std::string& ownerOnlyHint);
std::string reportNotWritten(const std::string& file, const std::string& reason);

// ---- A run that stops

// Who reads a stop's message: the window's operator presses its buttons again, the
// command line's runs the same command again.
enum class Front { Window, CommandLine };
// "CODICE_CLIENTE ID (codice "OLD", nuovo codice "NEW")"
std::string patientText(const std::string& id, const std::string& original,
                        const std::string& newCode);
// What the operator can do next: ask for the right to write, or press "Esegui" again.
extern const std::string kNoWriteRight;
extern const std::string kRunAgain;
std::string patientNotWritten(const std::string& patient, const std::string& nextStep,
                              const std::string& error);
std::string appointmentsNotUpdated(const std::string& table, const std::string& original,
                                   const std::string& newCode, const std::string& id,
                                   const std::string& keptTables, const std::string& nextStep,
                                   const std::string& error);
// The two texts above for the front that reads them.
std::string noWriteRight(Front front);
std::string runAgain(Front front);
// A failure before the run's first change (reading, reserving, recording the run):
// nothing changed, and trying again may pass. The engine's text follows.
std::string notStartedBecause(Front front, const std::string& error);
// A failure after the run's first change outside a patient's own steps (reading the
// next patient, say): done of total records are whole; total 0 when the run stopped
// before its walk (completing an interrupted run, say).
std::string stoppedPartWay(Front front, std::size_t done, std::size_t total,
                           const std::string& error);
// A failure once every code is converted, while the report and the end of the run's
// records are written.
std::string stoppedAtTheEnd(Front front, const std::string& error);
// A stop request that the run could not answer at a record within `seconds`
// (a call waiting on a server that does not answer): the program ends where it is.
std::string stoppedWhileWaiting(Front front, int seconds);
// The register could not read the patient after the one with that CODICE_CLIENTE.
std::string patientNotRead(const std::string& previousId, const std::string& nextStep,
                           const std::string& error);

// A message of the program's, the window's steps in it ("Esegui", "Apri Database",
// the check box) put as the command line's: run the same command again, with or
// without --no-appointments. Other text (the engine's) is left as it is.
std::string forCommandLine(const std::string& message);

// ---- The check's report

extern const std::string kCheckHeading;
extern const std::string kCheckUndoHeading;
std::string checkDatabases(const std::string& patients, const std::string& config,
                           bool updateAppointments);
std::string checkResumed(bool wouldComplete, const std::string& startedAt,
                         const std::string& hostName, const std::string& osUser);
std::string checkStrayJournal(const std::string& file);
extern const std::string kCheckNothingToDo;
std::string checkToRenumber(std::size_t count);
std::string checkNewCodes(const std::string& first, const std::string& last);
std::string checkAlreadyDone(std::size_t count);
std::string checkSharedCodes(std::size_t codes);
std::string checkSharedCode(const std::string& code, const std::string& ids);
// "N more codes", indented by `indent`.
std::string checkMoreCodes(const std::string& indent, std::size_t more);
extern const std::string kCheckWithoutCode;
std::string checkNullCodes(std::size_t count, const std::string& ids);
std::string checkEmptyCodes(std::size_t count, const std::string& ids);
extern const std::string kCheckTables;
std::string checkTable(const std::string& table, std::size_t rows, std::size_t moving,
                       std::size_t orphaned);
std::string checkOrphanedCode(const std::string& code, std::size_t rows);
std::string checkOrphanedWithoutCode(std::size_t rows);
std::string checkPassedOver(const std::string& entry, const std::string& reason);
extern const std::string kCheckTablesNotUpdated;
extern const std::string kCheckBadge;
std::string checkBadgeColumn(const std::string& table, const std::string& capacity,
                             const std::string& longestCode, bool fits);
extern const std::string kCheckWouldStart;
extern const std::string kCheckWouldRefuse;
// The same, when the check is an undo's.
extern const std::string kCheckUndoWouldStart;
extern const std::string kCheckUndoWouldRefuse;
// Of the patients to convert, those whose code actually changes.
std::string checkCodesChanging(std::size_t count);

// ---- The appointment list's temporary file, in the system's own words

std::string cannotCreateFile(const std::string& file, const std::string& reason);
// The system's temporary folder cannot be used: variable and value are the setting
// that names it ("TMPDIR" and its value), both empty when none is set.
std::string temporaryFolderUnusable(const std::string& variable, const std::string& value);
inline constexpr const char* kCannotRead = "Cannot read";
inline constexpr const char* kCannotWrite = "Cannot write";
// "Cannot read file "FILE"", what being one of the two above.
std::string fileFailure(const char* what, const std::string& file);

// ---- What the run cannot write, found before any change

// Why a table cannot be updated: the UPDATE right is missing, it is a view that
// cannot be updated, or the server refuses for another reason.
inline constexpr const char* kNoUpdateRight =
    "l'utente delle credenziali non ha il permesso UPDATE su di essa: chiedere "
    "all'amministratore del database di concederlo";
inline constexpr const char* kReadOnlyView =
    "è una vista di sola lettura: toglierla dall'elenco [Agenda] o indicare la tabella da cui "
    "legge";
inline constexpr const char* kUpdateRefused = "il server non ne permette la modifica";
// where: "dei pazienti" or "di configurazione"; serverText: the server's own words.
std::string tableNotWritable(const std::string& table, const std::string& where,
                             const std::string& why, const std::string& serverText);
// The way forward for an interrupted run whose journal holds such a table.
std::string interruptedRunTableHint(const std::string& table);
// Why the report lists such a table as passed over, once its entry is taken out.
inline constexpr const char* kUnlistedAfterInterruption =
    "tolta dall'elenco [Agenda] dopo l'interruzione: non può essere aggiornata, le sue righe "
    "tengono i codici che hanno";

// ---- Opening

// An account outside the group that owns the embedded engine's lock folder.
std::string lockFolderAdvice(const std::string& user, const std::string& lockFolder);
// The command line names which of the two databases it was given failed to open.
inline constexpr const char* kPatientsSide = "dei pazienti";
inline constexpr const char* kConfigSide = "di configurazione";
std::string databaseSideError(const std::string& side, const std::string& name,
                              const std::string& error);

// A stop signal before the run's first change (connecting, reading, the question).
inline constexpr const char* kStoppedBeforeAnyChange =
    "interrotto da un segnale: la conversione non è stata avviata e nessun codice è stato "
    "cambiato.";

// ---- --init-credentials

inline constexpr const char* kAskUserName = "Utente del database: ";
inline constexpr const char* kAskPassword = "Password (non viene mostrata): ";
inline constexpr const char* kCredentialsNoHome =
    "la cartella di configurazione dell'utente non è nota (manca HOME): le credenziali non sono "
    "state scritte.";
inline constexpr const char* kCredentialsAnswersMissing =
    "servono un utente e una password, ciascuno da 1 a 255 byte: le credenziali non sono state "
    "scritte.";
inline constexpr const char* kCredentialsInterrupted =
    "interrotto da un segnale: le credenziali non sono state scritte.";
std::string credentialsAlreadyThere(const std::string& file);
std::string credentialsNotWritten(const std::string& file, const std::string& reason);
std::string credentialsWritten(const std::string& file);
// The folder where every run first takes a copy of both databases, asked last.
inline constexpr const char* kAskBackupFolder =
    "Cartella delle copie di sicurezza, prese prima di ogni conversione (Invio per nessuna): ";
// A folder that a run could not copy into, before it is asked again.
std::string backupFolderMissingThere(const std::string& folder);
std::string backupFolderNotWritableThere(const std::string& folder);
std::string backupFolderRefused(const std::string& folder, const std::string& reason);
inline constexpr const char* kAskBackupFolderAgain =
    "Indicare un'altra cartella, o premere Invio per nessuna.";
// The setting written with a backup folder.
std::string backupFolderSet(const std::string& folder);
inline constexpr const char* kCredentialsBackupFolderRefused =
    "la cartella delle copie di sicurezza non va: le credenziali non sono state scritte.";

}  // namespace texts
