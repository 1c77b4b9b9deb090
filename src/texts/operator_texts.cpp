/*
 * Builds the Italian texts an operator reads: command-line help, credentials, backups, refusals,
 * stops and the outcome of a check. Shared phrases come first and are joined into the constants
 * and functions below, so a phrase must be defined above any constant built from it. Steps that
 * speak of the window's buttons reach the command line in its own words either through a Front
 * argument or through forCommandLine, which looks for exact phrases, so wording has to change in
 * both places together. boxText adapts line ends and the closing stop to where a text is shown.
 */
#include "texts/operator_texts.h"

#include <utility>

namespace texts {

namespace {

// The phrases that many messages share.
const std::string kNoCodeChanged = "nessun codice è stato cambiato";
// Has no subject, for sentences that have already named the conversion; kRunNotStarted is the form
// that stands alone. Both need kNoCodeChanged to be initialised first, which its place above them
// ensures.
const std::string kNotStarted = "non è stata avviata e " + kNoCodeChanged;
const std::string kRunNotStarted = "La conversione " + kNotStarted;
// Lower case, for the middle of a sentence. forCommandLine searches for exactly these characters,
// so a message that words the step in another way needs an entry of its own there.
const std::string kPressRunAgain = "premere di nuovo \"Esegui\"";
const std::string kToComplete = " per completare la conversione.";
const std::string kAppointmentsOption = "\"Aggiorna Appuntamenti\"";
// Ends in a space because the next step is appended directly to it.
const std::string kEarlierPatientsDone =
    "I pazienti precedenti hanno già il nuovo codice, con i loro appuntamenti. ";
const std::string kBackup = "i due database dalla copia di sicurezza fatta prima della conversione";
// Follows "era cominciata" directly, hence the space in front, and ends in a space so that
// kRunNotStarted can come next.
const std::string kOpenTheRunsPair =
    " (per esempio è stato ripristinato da una copia fatta prima). Aprire insieme i due "
    "database su cui la conversione era cominciata per completarla. ";
const std::string kCredentialsUser = "L'utente delle credenziali ";
// A clause to put after a database's name; it ends in a colon, after which the caller says which
// right is needed.
const std::string kRecordsItsState = ", dove la conversione registra il suo stato: ";
const std::string kCredentialsFile = "Il file delle credenziali ";
const std::string kCredentialLines = "user_name=... e password=...";
// Leaves its parenthesis open: whoever uses it appends the hint on how to restrict the file and
// then the closing parenthesis.
const std::string kOwnerOnly = "leggibile e scrivibile dal solo proprietario (";
const std::string kJournal = "Il registro della conversione ";
// Carries its own space. Before a list of patients it is written once, so the entries of the list
// begin with the bare id.
const std::string kPatientId = "CODICE_CLIENTE ";

// Only 1 takes the singular; 0 gives "0 righe".
std::string rowsText(std::size_t rows) {
    return std::to_string(rows) + (rows == 1 ? " riga" : " righe");
}

}  // namespace

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Lists at most `shown` items and counts the rest: five items with shown 3 give "a, b, c e altri
// 2". An empty list gives an empty text, and a list of exactly `shown` items has no ending.
std::string joined(const std::vector<std::string>& items, std::size_t shown) {
    std::string text;
    for (std::size_t i = 0; i < items.size() && i < shown; ++i) {
        text += (i == 0 ? "" : ", ") + items[i];
    }
    if (items.size() > shown) {
        text += " e altri " + std::to_string(items.size() - shown);
    }
    return text;
}

std::string boxText(const std::string& message, LineEnds lineEnds) {
    std::string text;
    for (std::size_t i = 0; i < message.size(); ++i) {
        // For line ends other than Box, a carriage return is dropped only when a line feed follows
        // it; one that stands alone or ends the text is kept. The test for the last position comes
        // before message[i + 1] is read.
        if (lineEnds == LineEnds::Box || message[i] != '\r' || i + 1 == message.size() ||
            message[i + 1] != '\n') {
            text += message[i];
        }
    }
    // Bytes above '.' in the code table get a full stop, which takes in letters, digits and the
    // bytes of accented letters. A text that ends in '.', ')', '"' or a line end is left as it is.
    // Without the cast an accented letter's byte would be negative where char is signed, and the
    // stop would be lost.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        text += '.';
    }
    return text;
}

// A predicate without its subject, so that it can follow "che" in credentialsValueTooLong.
std::string tooLarge(std::size_t maxBytes) {
    return "supera i " + std::to_string(maxBytes) + " byte ammessi";
}

const std::string kCredentialsLink = std::string(kFileIsLink) + ": serve un file normale";
const std::string kCredentialsOtherOwner =
    std::string(kOtherUsersFile) + ": deve appartenere all'utente che avvia il programma";

// The reason is a predicate whose subject is the file, in the form that credentialsInvalidLine and
// its neighbours give: "Il file delle credenziali X contiene una riga non valida (riga 4): ...". A
// reason written as a full sentence would not read on.
std::string credentialsFileRefused(const std::string& file, const std::string& reason) {
    return kCredentialsFile + file + " " + reason;
}

std::string credentialsOthersHaveAccess(const std::string& ownerOnlyHint) {
    // The inner parentheses join the literal to kOwnerOnly first, so the outer + has a std::string
    // on its right even if kOthersHaveAccess is a plain character array. The last literal closes
    // the parenthesis that kOwnerOnly opens.
    return kOthersHaveAccess + (": va reso " + kOwnerOnly) + ownerOnlyHint + ")";
}

std::string credentialsCannotOpen(const std::string& reason) {
    return "non si può aprire: " + reason;
}

std::string credentialsCannotRead(const std::string& reason) {
    return "non si può leggere: " + reason;
}

std::string credentialsInvalidLine(std::size_t line) {
    // Gives the number of the line and not its content, which could be the password.
    return "contiene una riga non valida (riga " + std::to_string(line) + "): sono ammesse solo " +
           kCredentialLines;
}

std::string credentialsRepeatedLine(const std::string& name, std::size_t line) {
    return "contiene più di una riga " + name + "= (riga " + std::to_string(line) + ")";
}

// Names the setting and the limit but leaves the value out, as it may be the password.
std::string credentialsValueTooLong(const std::string& name, std::size_t maxBytes) {
    return "contiene un valore di " + name + " che " + tooLarge(maxBytes);
}

std::string missingCredentials(const std::string& fileName, const std::string& userConfigFolder,
                               const std::string& executableFolder,
                               const std::string& ownerOnlyHint,
                               const std::string& deliveredSetting) {
    // Without a user folder there is no place to recommend, so this text only says where the file
    // was looked for and that HOME is unknown. The other arguments are not used in this case.
    if (userConfigFolder.empty()) {
        return kCredentialsFile + fileName + " non c'è in " + executableFolder +
               " e non si conosce la cartella di configurazione dell'utente (HOME)";
    }
    // Names both folders that were searched but recommends only the user's own. The hint goes in
    // before the parenthesis left open by kOwnerOnly is closed.
    std::string text = kCredentialsFile + fileName + " non c'è né in " + userConfigFolder +
                       " né in " + executableFolder + ". Va messo in " + userConfigFolder +
                       ", con le righe " + kCredentialLines + ", " + kOwnerOnly + ownerOnlyHint +
                       "): lo scrive \"Project1 --init-credentials\", che chiede utente e "
                       "password sul terminale";
    // Added after a semicolon, as the text so far has no full stop; an empty deliveredSetting
    // leaves the message without it.
    if (!deliveredSetting.empty()) {
        text += "; quello fornito con il programma è " + deliveredSetting + " (vedi man Project1)";
    }
    return text;
}

std::string credentialsOfAnotherUser(const std::string& userFile, const std::string& otherFile,
                                     const std::string& ownerOnlyHint) {
    // Tells this case apart from missingCredentials: a file exists, but it belongs to someone else
    // or cannot be read. The operator is therefore sent to userFile and not told to change
    // otherFile.
    return "Mancano le credenziali dell'utente: " + userFile + " non c'è, e " + otherFile +
           " è di un altro utente, o l'utente non può leggerlo. Le proprie vanno in " + userFile +
           ", con le righe " + kCredentialLines + ", " + kOwnerOnly + ownerOnlyHint +
           "): le scrive \"Project1 --init-credentials\", che chiede utente e password sul "
           "terminale";
}

namespace {

// Where --init-credentials writes, as the help names it on each system.
#ifdef _WIN32
const std::string kUserConfigFolderShown = "%APPDATA%\\Project1\\";
#else
// Text for the help alone; nothing here expands the ~, so it must not be used as a path.
const std::string kUserConfigFolderShown = "~/.config/Project1/";
#endif

}  // namespace

// The options that carry a run into a database put back from a backup.
const std::string kRepairOptionsHelp =
    "  --repair-config RESOCONTO\n"
    "                       il database di configurazione è stato rimesso da una copia\n"
    "                       fatta prima della conversione (o del suo annullamento) di\n"
    "                       quel resoconto: vi porta ciò che manca, dal suo .annulla;\n"
    "                       le righe aggiunte dopo la copia restano come sono\n"
    "  --repair-patients RESOCONTO\n"
    "                       lo stesso per il database dei pazienti, se l'anagrafica è\n"
    "                       ancora quella della conversione; gli appuntamenti non si\n"
    "                       toccano\n";

// The program's name is put into each usage form as it was called. Option names, exit codes and
// column widths are plain text here, so a change to an option or to what an exit code means has to
// be repeated by hand. Explanations start at the same column, which a longer option name would
// push out of line. The text ends in a newline of its own.
std::string usageText(const std::string& programName) {
    return "Uso: " + programName +
           " --patients DATABASE --config DATABASE [--no-appointments] [--check] [--yes]\n"
           "         [--backup CARTELLA]\n"
           "     " +
           programName +
           " --undo RESOCONTO --patients DATABASE --config DATABASE [--check] [--yes]\n"
           "         [--backup CARTELLA]\n"
           "     " +
           programName +
           " --repair-config RESOCONTO --patients DATABASE --config DATABASE [--check] [--yes]\n"
           "     " +
           programName +
           " --repair-patients RESOCONTO --patients DATABASE --config DATABASE [--check] "
           "[--yes]\n"
           "     " +
           programName +
           " --init-credentials\n"
           "     " +
           programName +
           " -h | --help | -V | --version\n"
           "Senza argomenti si apre la finestra.\n"
           "\n"
           "Dà a ogni paziente dell'anagrafica un nuovo codice personale (1, 2, 3... in ordine\n"
           "di CODICE_CLIENTE) e lo porta negli appuntamenti del database di configurazione.\n"
           "Un DATABASE è un percorso locale oppure host[/porta]:percorso.\n"
           "\n"
           "  --patients DATABASE  il database dei pazienti (ANAGRAFICA)\n"
           "  --config DATABASE    il database di configurazione (IMPOSTAZIONI, appuntamenti)\n"
           "  --no-appointments    non aggiornare gli appuntamenti (" +
           kAppointmentsOption +
           "\n"
           "                       tolto)\n"
           "  --check              solo la verifica: dice che cosa farebbe la conversione e\n"
           "                       non scrive nulla, nemmeno il registro\n"
           "  --yes                non chiedere conferma (serve senza un terminale)\n"
           "  --backup CARTELLA    prima del primo cambiamento, una copia di sicurezza di\n"
           "                       entrambi i database (file .fbk di gbak) in CARTELLA,\n"
           "                       che deve esistere; per un database su un server la copia\n"
           "                       la scrive il server, sul proprio disco, e CARTELLA è un\n"
           "                       suo percorso\n"
           "  --undo RESOCONTO     annulla la conversione di quel resoconto (il file .csv, con\n"
           "                       accanto il suo .annulla): ogni paziente e i suoi\n"
           "                       appuntamenti riprendono il vecchio codice\n" +
           kRepairOptionsHelp +
           "  --init-credentials   scrive le credenziali dell'utente (utente e password\n"
           "                       chiesti sul terminale) in " +
           kUserConfigFolderShown +
           "\n"
           "  -h, --help           questo aiuto\n"
           "  -V, --version        la versione\n"
           "\n"
           "Uscita: 0 riuscita (con --check: la conversione si potrebbe avviare), 1 conversione\n"
           "non riuscita, rifiutata o non avviata, 2 riga di comando errata, 3 conversione\n"
           "fermata a metà (da un segnale o da un errore): lo stesso comando la completa.\n";
}

// Makes two lines, for example "Project1: opzione --yes ripetuta" and then how to get the help.
// The error follows a colon, which is why the phrases below start in lower case and have no full
// stop.
std::string usageErrorText(const std::string& programName, const std::string& error) {
    return programName + ": " + error + "\nPer l'aiuto: " + programName + " --help\n";
}

std::string repeatedOption(const std::string& name) {
    return "opzione " + name + " ripetuta";
}

std::string optionWithoutValue(const std::string& name) {
    return "l'opzione " + name + " non vuole un valore";
}

std::string unknownOption(const std::string& name) {
    return "opzione sconosciuta " + name;
}

std::string unexpectedArgument(const std::string& argument) {
    return "argomento inatteso " + argument;
}

std::string missingValue(const std::string& name) {
    return "manca il valore di " + name;
}

// Unlike missingValue, this is for an option that was not given at all, so it shows the option
// together with the argument it takes.
std::string missingDatabase(const std::string& name) {
    return "manca " + name + " DATABASE";
}

// Uses kNotStarted because the sentence has already named the conversion, and points to --yes as
// the way to go on without a terminal.
const std::string kNoTerminalToAsk =
    "Lo standard input non è un terminale e la conferma non si può chiedere: la conversione " +
    kNotStarted + ". Per avviarla senza domanda aggiungere --yes.";
const std::string kInitCredentialsAlone =
    "--init-credentials si usa da solo: scrive le credenziali e non fa altro";
const std::string kOutputNotWritten =
    "lo standard output non si può scrivere (disco pieno o dispositivo che non accetta dati): "
    "ciò che il programma doveva stampare è andato perso.";
const std::string kNoUserDataFolder =
    "La cartella dei dati dell'utente non è nota (manca HOME): il registro della conversione "
    "non avrebbe dove stare. Nessun codice è stato cambiato.";
// Joins the two parts with a colon where kNotStarted uses "e", so it spells out the first part and
// shares only kNoCodeChanged.
const std::string kNotConfirmed = "La conversione non è stata avviata: " + kNoCodeChanged + ".";

// lastProgress goes in between parentheses, which are left out with it when it is empty. The text
// says that the last patient is complete, so it fits only a stop made between two patients.
std::string stoppedBySignal(const std::string& lastProgress) {
    return "Conversione interrotta da un segnale dopo un paziente completo" +
           (lastProgress.empty() ? std::string() : " (" + lastProgress + ")") +
           ". Avviare di nuovo lo stesso comando per completarla: i pazienti e gli appuntamenti "
           "rimasti seguiranno i codici giusti.";
}

const std::string kBackupWithCheck =
    "--backup non si usa con --check: la verifica non scrive nulla";
// An undo takes its treatment of the appointments from the conversion it reverses, so a choice
// made on the command line would have nothing to act on.
const std::string kUndoWithoutAppointments =
    "--no-appointments non si usa con --undo: l'annullamento tratta gli appuntamenti come "
    "li ha trattati la conversione";
const std::string kTakingBackups = "Copia di sicurezza dei due database";

// Kept apart from backupLine so that a label used alone and the full line have the same wording.
std::string backupLabel(const std::string& side) {
    return "Copia di sicurezza del database " + side;
}

std::string backupLine(const std::string& side, const std::string& file) {
    return backupLabel(side) + ": " + file;
}

std::string backupAnnounced(const std::string& folder) {
    return "Prima del primo cambiamento verrà fatta una copia di sicurezza dei due database "
           "nella cartella " +
           folder + ".";
}

// The error is followed by a line break and then by the assurance that nothing was changed, so
// this is for a backup that fails before the first change. There is no closing full stop.
std::string backupNotTaken(const std::string& side, const std::string& database,
                           const std::string& file, const std::string& error) {
    return "La copia di sicurezza del database " + side + " " + database + " in " + file +
           " non è riuscita: " + error +
           "\r\nLa conversione non è stata avviata e nessun codice è stato cambiato";
}

std::string backupFolderNotWritable(const std::string& reason) {
    return "la cartella non si può scrivere (" + reason + ")";
}

// These two name the --backup option; the two kSetting... texts below are for a folder that comes
// from the credentials file, where the operator has to correct a line and not an argument.
const std::string kBackupFolderMissing =
    "la cartella di --backup non esiste: crearla, o indicarne un'altra che esiste, poi avviare di "
    "nuovo il comando";
const std::string kBackupFolderNotWritable =
    "l'utente non può scrivere nella cartella di --backup: indicarne una sua, poi avviare di nuovo "
    "il comando";
// Ends in kPressRunAgain without a full stop, so forCommandLine can still turn the last step into
// the command's words.
const std::string kSettingBackupFolderMissing =
    "la cartella delle copie di sicurezza (riga backup_folder= del file delle credenziali) non "
    "esiste: crearla, o indicarne un'altra in quella riga, poi " +
    kPressRunAgain;
const std::string kSettingBackupFolderNotWritable =
    "l'utente non può scrivere nella cartella delle copie di sicurezza (riga backup_folder= del "
    "file delle credenziali): indicarne una sua in quella riga, poi " +
    kPressRunAgain;

std::string backupSuggestion(const std::string& commands, bool serverPassword, bool undo) {
#ifdef _WIN32
    // On Windows the advice on the password comes after the commands, as an explanation to read,
    // and the part in front of them stays empty.
    const std::string password =
        " (gbak prende la password del server dalla variabile ISC_PASSWORD: impostarla prima "
        "nella stessa finestra, con set ISC_PASSWORD=...)";
    const std::string prompt;
#else
    // Empty here, as the password is asked for before the commands; both names exist on each
    // system so that one return statement serves both.
    const std::string password;
    // Read without echo, in any POSIX shell, into the variable that gbak reads; the
    // prompt only once the echo is off, so that nothing typed after it shows.
    const std::string prompt =
        "stty -echo && printf 'Password del server: ' && IFS= read -r ISC_PASSWORD; stty echo && "
        "echo && export ISC_PASSWORD && ";
#endif
    // Without serverPassword neither addition appears and the commands stand alone. In the POSIX
    // line IFS= and -r keep blanks and backslashes of the password as typed, the semicolon turns
    // the echo on again even when the reading fails, the bare echo ends the line that the unseen
    // Enter did not, and export lets gbak, a child process, see the variable.
    return std::string("Copia di sicurezza consigliata prima ") +
           (undo ? "dell'annullamento" : "della conversione") +
           " (o con --backup CARTELLA): " + (serverPassword ? prompt : std::string()) + commands +
           (serverPassword ? password : std::string()) + "\n";
}

std::string reportLine(const std::string& path) {
    return "Resoconto: " + path;
}

// Puts the answer after the question in the same place where a typed one would stand, so that
// output made with --yes still shows what was agreed to.
std::string answeredByOption(const std::string& question) {
    return question + " sì (--yes)";
}

// The capital N marks the answer that a bare Enter gives, in agreement with kAnswerYesOrNo. The
// space at the end keeps the typed answer apart from the prompt.
std::string askedOnTerminal(const std::string& question) {
    return question + " [s/N] ";
}

const std::string kAnswerYesOrNo =
    "Risposta non capita: \"s\" (sì) avvia la conversione, \"n\" (no) o Invio no.";

// The count comes first here and the word first in progressLineCount: 120 of 4000 gives "120/4000
// pazienti" here and "Pazienti 120/4000" there.
std::string progressBarCount(std::size_t done, std::size_t total) {
    return std::to_string(done) + "/" + std::to_string(total) + " pazienti";
}

std::string progressLineCount(std::size_t done, std::size_t total) {
    return "Pazienti " + std::to_string(done) + "/" + std::to_string(total);
}

std::string remainingTime(const std::string& duration) {
    return "rimane " + duration;
}

// Begins with a line break because it is added below another text. whereAndWhen must be a phrase
// that can follow "avviata", such as the function of that name makes.
std::string resumeLines(const std::string& whereAndWhen) {
    return std::string("\n") + kResumeLine + "\nEra stata avviata " + whereAndWhen + ".";
}

// Also starts on a new line of its own, to be added below a text that has no line break at its
// end.
std::string strayJournalLine(const std::string& file) {
    return "\nIl file " + file +
           " è il registro di una conversione che questi database non registrano (fatta su una "
           "copia, già conclusa, o di una versione precedente del programma): non verrà usato e "
           "si può cancellare.";
}

const std::string kWritingJournal = "Scrittura del registro della conversione nei database";
const std::string kCountingMovedRows = "Conteggio delle righe degli appuntamenti spostate";
const std::string kEndingWaitingWrites =
    "Controllo delle modifiche in attesa sulle altre postazioni";

// "finora" marks a count that is still growing; with done true the same line is given without it,
// as the final count.
std::string readingTable(const std::string& table, std::size_t rows, bool done) {
    return "Lettura della tabella " + table + ": " + rowsText(rows) + (done ? "" : " finora");
}

// Makes the phrase that other messages place after "avviata": "il ... sulla postazione STUDIO2
// (utente anna)". An empty host name becomes "sconosciuta", while an empty user is left out with
// its parentheses.
std::string whereAndWhen(const std::string& startedAt, const std::string& hostName,
                         const std::string& osUser) {
    std::string text = "il " + startedAt + " sulla postazione " +
                       (hostName.empty() ? std::string("sconosciuta") : hostName);
    if (!osUser.empty()) {
        text += " (utente " + osUser + ")";
    }
    return text;
}

// Wraps the phrase of whereAndWhen into a noun phrase, so that it can be the object of "registra"
// in configDatabaseDiffers and patientsDatabaseDiffers.
std::string unfinishedRun(const std::string& whereAndWhen) {
    return "una conversione avviata " + whereAndWhen + " e non conclusa";
}

std::string runAtWork(const std::string& whereAndWhen, const std::string& role,
                      const std::string& holder) {
    // The holder is a whole sentence or several, such as markedConversion gives. When it is empty
    // its space goes too, so the last sentence follows after a single one.
    return "Una conversione è al lavoro su questi database: è stata avviata " + whereAndWhen +
           " (registrata nel database " + role +
           "). Attendere che finisca; se quella postazione si è fermata, la conversione si "
           "potrà completare da qui appena la sua connessione sarà chiusa. " +
           (holder.empty() ? std::string() : holder + " ") + "Nessun codice è stato cambiato.";
}

std::string tableHeldByConversion(const std::string& table, const std::string& role,
                                  const std::string& holder) {
    // Tells a table held by another conversion apart from one held by some other program, which is
    // tableHeld: here waiting is the advice, there closing the program on the other workstations.
    return "Una conversione è al lavoro su questi database e tiene riservata la tabella " + table +
           " del database " + role + ": attendere che finisca. " + holder + " " + kRunNotStarted +
           ".";
}

std::string markedConversion(const std::string& since, const std::string& hostName,
                             const std::string& osUser, const std::string& remoteAddress,
                             const std::string& databaseUser, const std::string& attachmentId,
                             const std::string& role) {
    // Built apart because the user and the address are optional; it starts with "dalla" and so
    // cannot share the phrase of whereAndWhen.
    std::string where = "dalla postazione " + (hostName.empty() ? "sconosciuta" : hostName);
    if (!osUser.empty()) {
        where += " (utente " + osUser + ")";
    }
    // The address is added only when known; a local connection, for instance, has none to show.
    if (!remoteAddress.empty()) {
        where += ", indirizzo " + remoteAddress;
    }
    // The attachment number appears twice, once to identify the connection and once in the SQL
    // command, and both must be the same one. In Firebird, deleting a row of MON$ATTACHMENTS
    // closes that connection, and it is open to the connection's own user, the database owner and
    // SYSDBA, hence the three the text names. The command comes with the condition that the
    // workstation is no longer at work, since it would cut off a live conversion.
    return "La connessione di quella conversione al database " + role + " (numero " + attachmentId +
           ", " + where + ", utente del database " + databaseUser + ") tiene i database dal " +
           since +
           ". Se quella postazione si è fermata o ha perso la rete, il server chiude la sua "
           "connessione da solo quando si accorge che è caduta (di solito in pochi minuti, con "
           "le impostazioni usuali del sistema fino a circa 2 ore); oppure la chiude subito sul "
           "server l'utente " +
           databaseUser +
           ", il proprietario del database o SYSDBA, con il comando SQL \"DELETE FROM "
           "MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " +
           attachmentId + "\" (per esempio in isql-fb, collegato al database " + role +
           "), se è certo che quella postazione non lavora più. Poi avviare di nuovo la "
           "conversione: completerà da qui quella interrotta.";
}

std::string runTableRights(const std::string& table, const std::string& role,
                           const std::string& database) {
    // kRecordsItsState ends in a colon and a space, so the list of rights follows directly. The
    // four rights are named one by one, and the GRANT statement after them is the short form that
    // gives them.
    return kCredentialsUser + "non ha i permessi sulla tabella " + table + " del database " + role +
           " " + database + kRecordsItsState +
           "servono SELECT, INSERT, UPDATE e DELETE (GRANT ALL ON " + table + " TO ...). " +
           kRunNotStarted + ".";
}

std::string runTableNotCreated(const std::string& table, const std::string& role,
                               const std::string& database, const std::string& serverError) {
    // Offers two ways out: granting the right to create tables, or having the administrator create
    // this one. The server's own text goes last, on a line of its own.
    return kCredentialsUser + "non ha potuto creare la tabella " + table + " nel database " + role +
           " " + database + kRecordsItsState +
           "serve il permesso CREATE TABLE (GRANT CREATE TABLE TO ...), oppure che "
           "l'amministratore la crei come descritto nella documentazione. " +
           kRunNotStarted + ".\r\n" + serverError;
}

std::string runRecordChanged(const std::string& role, const std::string& database) {
    // For a record that changed between two readings. The step is simply to try again, because the
    // next run will read the new state from the start.
    return "La registrazione della conversione nel database " + role + " " + database +
           " è cambiata mentre la si leggeva (un'altra postazione l'ha appena conclusa?): " +
           kPressRunAgain + ". Nessun codice è stato cambiato.";
}

std::string tableHeld(const std::string& table, const std::string& role) {
    // kNotStarted is enough after the colon, as "La conversione" is already the subject of that
    // sentence.
    return "La tabella " + table + " del database " + role +
           " è in uso in scrittura da un altro programma (un'altra postazione ha una modifica in "
           "corso o una transazione aperta su di essa). La conversione deve essere l'unica a "
           "scriverla finché lavora: " +
           kNotStarted + ". Chiudere il programma dello studio sulle altre postazioni, poi " +
           kPressRunAgain + ".";
}

std::string badgeTooNarrow(const std::string& table, const std::string& capacity,
                           const std::string& longestCode) {
    // The capacity is a predicate from badgeWidth or badgeLargest: "La colonna BADGE della tabella
    // T è larga 4 caratteri, ma il codice più lungo della conversione è "12345" (5 cifre)". size()
    // counts bytes, which equals digits because new codes are plain decimal numbers.
    return "La colonna BADGE della tabella " + table + " " + capacity +
           ", ma il codice più lungo della conversione è " + quoted(longestCode) + " (" +
           std::to_string(longestCode.size()) + " cifre). " + kRunNotStarted +
           ": allargare la colonna, poi " + kPressRunAgain + ".";
}

std::string badgeWidth(std::int64_t characters) {
    return "è larga " + std::to_string(characters) + " caratteri";
}

// For a numeric column, where the limit is a value and not a length; badgeWidth is the counterpart
// for text. Both start with a verb, as the column is their subject.
std::string badgeLargest(std::int64_t largest) {
    return "contiene numeri fino a " + std::to_string(largest);
}

const std::string kPatientsReadOnly =
    "Il database dei pazienti è di sola lettura: la conversione " + kNotStarted + ".";
// "con", the option and "spuntato" form a phrase that forCommandLine replaces with "senza
// --no-appointments". Another word put between them would leave the window's wording on the
// command line.
const std::string kConfigReadOnly = "Il database di configurazione è di sola lettura, e con " +
                                    kAppointmentsOption +
                                    " spuntato gli appuntamenti non potrebbero seguire i "
                                    "pazienti: la conversione " +
                                    kNotStarted + ".";
// The last sentence, up to its full stop, is an entry in forCommandLine, so the two have to be
// kept alike to the letter.
const std::string kTablesNotFromOpenDatabase =
    "L'elenco delle tabelle degli appuntamenti non è stato letto dal database di "
    "configurazione aperto: la conversione " +
    kNotStarted +
    ". Premere \"Apri Database\" e attendere che entrambi i database siano aperti, poi "
    "eseguire di nuovo la conversione.";

std::string tablesNotRead(const std::string& error) {
    return "Lettura delle tabelle degli appuntamenti non riuscita; " + kNoCodeChanged + ".\r\n" +
           error;
}

// Refuses because an appointment refers to its patient by code: with patients renumbered and
// tables left alone, an appointment with code 12 would pass to whoever receives 12. With an empty
// passedOver the setting listed no table; otherwise the entries follow the colon directly, as
// passedOverLine starts each with its own line break.
std::string noTableToUpdate(const std::string& passedOver) {
    return "Con " + kAppointmentsOption +
           " spuntato la conversione non potrebbe aggiornare nessuna tabella degli "
           "appuntamenti, e ogni appuntamento finirebbe al paziente che riceve il suo vecchio "
           "codice. " +
           kRunNotStarted + ".\r\n" +
           (passedOver.empty()
                ? std::string("La sezione [Agenda] delle impostazioni non elenca nessuna tabella.")
                : "Voci lette dalla sezione [Agenda]:" + passedOver);
}

// The line break comes first and not last, so lines can be chained after a heading and the message
// does not end in an empty line.
std::string passedOverLine(const std::string& entry, const std::string& reason) {
    return "\r\n" + quoted(entry) + ": " + reason;
}

std::string appointmentsSettingDiffers(bool startedWithAppointments) {
    // The setting must be the one the run began with, or some appointments would follow their
    // patients and others would not. startedWithAppointments picks both the description and the
    // remedy: true says to tick the box, false to clear it. forCommandLine has an entry for each
    // of the two remedies, down to kPressRunAgain.
    return "La conversione interrotta era stata " +
           std::string(startedWithAppointments ? "avviata con" : "avviata senza") + " " +
           kAppointmentsOption + ". Per completarla " +
           (startedWithAppointments ? "spuntare" : "togliere la spunta a") + " " +
           kAppointmentsOption + " e " + kPressRunAgain + ". Nessun codice è stato cambiato.";
}

std::string codesChangedMeanwhile(const std::string& patientsDatabase,
                                  const std::string& patients) {
    // The patients argument is a finished list, such as entries of changedPatient joined, since
    // the field's name is written only once before it. The old code is the first remedy; the new
    // one is right only when the appointments already carry it.
    return "Il codice di questi pazienti non è né quello vecchio né quello nuovo della "
           "conversione registrata nel database dei pazienti " +
           patientsDatabase + ": " + kPatientId + patients + ". " + kRunNotStarted +
           ". Rimettere a questi pazienti il vecchio codice (o quello nuovo, se i loro "
           "appuntamenti lo hanno già), poi " +
           kPressRunAgain + kToComplete;
}

std::string changedPatient(const std::string& id, const std::string& code,
                           const std::string& original, const std::string& newCode) {
    // Shows three codes side by side: the one found now, the one before the run and the one
    // planned, for example 7 (ora "99", era "120", doveva diventare "7"). A patient belongs in
    // this list when the first equals neither of the others.
    return id + " (ora " + quoted(code) + ", era " + quoted(original) + ", doveva diventare " +
           quoted(newCode) + ")";
}

std::string addedWithRunCodes(const std::string& patients, std::size_t runPatients) {
    // New codes run from 1 to runPatients, so a greater one cannot meet any of them: in a run over
    // 500 patients an added one may take 501 or more. These patients are not part of the run and
    // keep the code they are given.
    return "Questi pazienti sono stati aggiunti dopo l'inizio della conversione con un codice "
           "che la conversione dà a un altro paziente: " +
           kPatientId + patients + ". " + kRunNotStarted +
           ". Dare a questi pazienti un codice maggiore di " + std::to_string(runPatients) +
           " (i pazienti aggiunti mantengono il loro codice), poi " + kPressRunAgain + kToComplete;
}

std::string clashingPatient(const std::string& id, const std::string& code,
                            const std::string& owner) {
    // The owner is the patient who is to receive the code, not the one who holds it now; the
    // field's name is repeated before it to keep the two ids apart.
    return id + " (codice " + quoted(code) + ", che la conversione dà a " + kPatientId + owner +
           ")";
}

std::string halfConverted(std::size_t converted, const std::string& id, const std::string& original,
                          const std::string& holder) {
    // With 40 patients converted, the 87th may still have the old code "12" while one of the first
    // 40 has received 12 as a new code. Appointments with 12 then belong to either of them and
    // cannot be told apart, so a new run would mix them. That is why the text offers the backup or
    // a correction by hand, and no way to carry on.
    return "I database sembrano quelli di una conversione interrotta di cui nessun database "
           "conserva il registro: i primi " +
           std::to_string(converted) + " pazienti hanno già i codici da 1 a " +
           std::to_string(converted) + ", e " + kPatientId + id + " ha ancora il codice " +
           quoted(original) + ", come " + kPatientId + holder +
           ". Una nuova conversione darebbe a uno i loro appuntamenti dell'altro. " +
           kRunNotStarted + ": ripristinare " + kBackup +
           ", oppure correggere a mano i codici ripetuti.";
}

std::string otherAttachmentsWarning(std::size_t count, const std::string& sources,
                                    bool appointments) {
    // One connection needs a sentence of its own in Italian, as verb, article and noun all change.
    // Both forms end in "da ", after which the sources follow.
    const std::string opening =
        count == 1 ? std::string("Attenzione: c'è un'altra connessione aperta ai database, da ")
                   : "Attenzione: ci sono " + std::to_string(count) +
                         " altre connessioni aperte ai database, da ";
    // A program whose transactions wait (most do) is not refused at once: it waits for
    // the end, where its connection is closed so that nothing lands on the wrong patient.
    return opening + sources + ". Finché la conversione lavora, da lì " +
           (appointments ? "i pazienti e gli appuntamenti si potranno solo leggere"
                         : "i pazienti si potranno solo leggere (gli appuntamenti no)") +
           ": chi prova a modificarli riceve subito un errore, oppure resta in attesa fino "
           "alla fine della conversione, quando la sua connessione viene chiusa e la modifica "
           "non viene salvata.";
}

std::string otherUsersUnseen(const std::string& user) {
    // Firebird lets a user who is neither the owner nor an administrator see only that user's own
    // connections, so waiting writes of others cannot be found and ended. The warning therefore
    // asks for the other programs to be closed beforehand, or for credentials that see them all.
    return "Attenzione: l'utente " + user +
           " del database non vede le connessioni degli altri utenti. Una modifica fatta da "
           "un'altra postazione con un altro utente mentre la conversione lavora resta in attesa "
           "e alla fine verrebbe salvata con un codice di prima della conversione: chiudere il "
           "programma dello studio sulle altre postazioni prima di continuare, oppure usare le "
           "credenziali dell'amministratore del database (SYSDBA) o del suo proprietario.";
}

std::string waitingWrite(const std::string& role, const std::string& source,
                         const std::string& user, const std::string& since,
                         const std::string& statement) {
    // Starts in lower case and ends with the statement as given, without a full stop, because it
    // goes inside longer texts such as the list of endedWaitingWrites.
    return "la postazione " + source + (user.empty() ? std::string() : ", utente " + user) +
           ", in attesa dal " + since + " sul database " + role + " con: " + statement;
}

std::string endedWaitingWrites(const std::vector<std::string>& writes) {
    // Needs at least one write: with an empty list the introduction would still tell the operator
    // that changes were lost.
    std::string text =
        "Durante la conversione altre postazioni hanno provato a modificare i dati e sono "
        "rimaste in attesa. La loro connessione è stata chiusa e quelle modifiche NON sono "
        "state salvate: su ciascuna postazione riaprire il programma dello studio e rifarle, "
        "con i nuovi codici.";
    for (const std::string& write : writes) {
        // The break comes before each entry, so the text does not end in an empty line.
        text += "\r\n- " + write;
    }
    return text;
}

std::string writeStillWaiting(const std::string& write, std::size_t count) {
    // The count is that of all waiting writes, while only one is described, so the operator may
    // have to go through several workstations in turn. A count of 0 is not provided for and would
    // take the plural.
    return "La conversione non può finire: " +
           (count == 1 ? std::string("c'è una modifica in attesa")
                       : "ci sono " + std::to_string(count) + " modifiche in attesa") +
           " che questo utente del database non può interrompere, da " + write +
           ". Chiudere il programma dello studio su quella postazione: la conversione finisce "
           "appena la modifica non è più in attesa.";
}

// Ends in kRunAgain, which is defined further down. A function called at run time finds it ready,
// but one called to initialise a constant above it would not.
std::string stoppedWhileWriteWaits(const std::string& write) {
    return "La conversione è stata fermata alla fine, mentre una modifica era in attesa da " +
           write +
           ". Quella modifica può essere stata salvata con un codice di prima della "
           "conversione: controllarla su quella postazione. " +
           kRunAgain;
}

std::string attachmentSource(const std::string& host, const std::string& program) {
    return (host.empty() ? std::string("indirizzo sconosciuto") : host) + " (" +
           (program.empty() ? std::string("programma sconosciuto") : program) + ")";
}

std::string tableError(const std::string& table, const std::string& error) {
    return "Tabella " + table + ": " + error;
}

// Fits the `where` argument of the journal messages below: "Il registro della conversione nel
// database dei pazienti X è danneggiato". A file name fits the same place.
std::string inPatientsDatabase(const std::string& database) {
    return "nel database dei pazienti " + database;
}

std::string journalNotWritten(const std::string& folder, const std::string& reason) {
    // The cause is on this computer, so the advice is about disk space and folder rights. As the
    // journal comes before any change, kRunNotStarted still holds.
    return kJournal + "non si è potuto scrivere in " + folder + " (" + reason + "). " +
           kRunNotStarted + ": liberare spazio o rendere scrivibile la cartella, poi " +
           kPressRunAgain + ".";
}

std::string journalDamaged(const std::string& where, const std::string& what) {
    // For content that cannot be understood, with `what` saying which part; journalAltered is for
    // content whose checksum does not match.
    return kJournal + where + " è danneggiato (" + what + ") e non si può usare; " +
           kNoCodeChanged + ".";
}

std::string journalUnreadable(const std::string& file, const std::string& reason) {
    // The file could not be read at all, so nothing is said of its content and the system's reason
    // goes between the parentheses.
    return kJournal + file + " non si può leggere (" + reason + "); " + kNoCodeChanged + ".";
}

std::string journalAltered(const std::string& where) {
    // A journal that does not match its checksum could give patients wrong codes, so the text
    // offers no way to continue with it and sends the operator to the backup.
    return kJournal + where +
           " è stato alterato: la sua somma di controllo (SHA-256) non corrisponde al "
           "contenuto, e non si può usare. Nessun codice è stato cambiato. Ripristinare " +
           kBackup + ".";
}

std::string journalOfAnotherRun(const std::string& where) {
    return kJournal + where + " non è quello della conversione registrata; " + kNoCodeChanged + ".";
}

std::string configDatabaseDiffers(const std::string& patientsDatabase, const std::string& run,
                                  const std::string& configDatabase, const std::string& otherRun) {
    // run and otherRun have different shapes: run follows "registra" and is a noun phrase like
    // that of unfinishedRun, while otherRun follows "avviata" and is only the place and time. An
    // empty otherRun means that the configuration database records no conversion.
    return "Il database dei pazienti " + patientsDatabase + " registra " + run +
           ", ma il database di configurazione " + configDatabase +
           (otherRun.empty() ? std::string(" non ne registra nessuna")
                             : " registra un'altra conversione, avviata " + otherRun) +
           ": non è il database di configurazione su cui la conversione era cominciata" +
           kOpenTheRunsPair + kRunNotStarted + ".";
}

std::string patientsDatabaseDiffers(const std::string& configDatabase, const std::string& run,
                                    const std::string& patientsDatabase) {
    // The reverse of configDatabaseDiffers: here the configuration database has the record and the
    // patients one has none. There is no second run to name, as this text is only for a patients
    // database without a record.
    return "Il database di configurazione " + configDatabase + " registra " + run +
           ", che il database dei pazienti " + patientsDatabase +
           " non registra: non è il database dei pazienti su cui la conversione era cominciata" +
           kOpenTheRunsPair + kRunNotStarted + ".";
}

std::string journalFolderNotPrivate(const std::string& folder, const std::string& reason,
                                    const std::string& ownerOnlyHint) {
    // The sentence continues with kNotStarted after a comma because the conversion is already its
    // subject. The hint says how to restrict the folder on this system.
    return "La cartella dei registri e dei resoconti " + folder + " non è riservata all'utente (" +
           reason + "): la conversione non vi legge né scrive nulla, " + kNotStarted +
           ". Toglierla, o renderla dell'utente e accessibile solo a lui (" + ownerOnlyHint +
           "), poi riprovare la conversione.";
}

std::string reportNotWritten(const std::string& file, const std::string& reason) {
    // The step starts with a capital letter, so the kPressRunAgain entry of forCommandLine would
    // not match it; the table has a separate entry for these words up to "per riprovare".
    return "La conversione è terminata, ma il resoconto " + file + " non si è potuto scrivere (" +
           reason + "). Premere di nuovo \"Esegui\" per riprovare: i codici non cambiano più.";
}

std::string patientText(const std::string& id, const std::string& original,
                        const std::string& newCode) {
    // Gives both codes, so that the operator can find the patient by the old one or by the new
    // one; it fits the `patient` argument of patientNotWritten.
    return kPatientId + id + " (codice " + quoted(original) + ", nuovo codice " + quoted(newCode) +
           ")";
}

const std::string kNoWriteRight =
    kCredentialsUser +
    "non ha il permesso di modificare questa tabella: chiedere all'amministratore del "
    "database di concederlo, poi " +
    kPressRunAgain + kToComplete;
// Begins with the same words as kEseguiAgain below. If one is reworded and the other is not,
// forCommandLine no longer treats them as a longer and a shorter form of one phrase.
const std::string kRunAgain =
    "Premere di nuovo \"Esegui\" (dopo \"Apri Database\", se la connessione è caduta) per "
    "completare la conversione: i pazienti e gli appuntamenti rimasti seguiranno i codici "
    "giusti.";

std::string patientNotWritten(const std::string& patient, const std::string& nextStep,
                              const std::string& error) {
    // The patient at which the run stopped is unchanged and those before are complete, so the two
    // states are given in that order. nextStep is a whole sentence and the error goes on the last
    // line.
    return "La conversione si è fermata al paziente " + patient +
           ": il suo codice non è stato cambiato. " + kEarlierPatientsDone + nextStep + "\r\n" +
           error;
}

std::string appointmentsNotUpdated(const std::string& table, const std::string& original,
                                   const std::string& newCode, const std::string& id,
                                   const std::string& keptTables, const std::string& nextStep,
                                   const std::string& error) {
    // This stop falls in the middle of one patient: the register has the new code while the tables
    // in keptTables have the old one. Both codes and the id are given so that the state can be
    // checked by hand. The run must be completed, since a fresh start would not know that these
    // appointments are still to be moved.
    return "Aggiornamento degli appuntamenti non riuscito nella tabella " + table +
           " (dal codice " + quoted(original) + " al codice " + quoted(newCode) + ", paziente " +
           kPatientId + id +
           "). La conversione si è fermata: il paziente ha già il nuovo codice, i suoi "
           "appuntamenti delle tabelle " +
           keptTables + " hanno ancora quello vecchio. " + kEarlierPatientsDone + nextStep +
           "\r\n" + error;
}

namespace {

const std::string kCommandAgain = "Avviare di nuovo lo stesso comando";
// Has no ending, so that callers can add " per riprovare" or " per concluderla". As it is the
// beginning of kRunAgain, forCommandLine must replace kRunAgain first.
const std::string kEseguiAgain =
    "Premere di nuovo \"Esegui\" (dopo \"Apri Database\", se la connessione è caduta)";

}  // namespace

std::string noWriteRight(Front front) {
    return front == Front::Window ? kNoWriteRight
                                  : kCredentialsUser +
                                        "non ha il permesso di modificare questa tabella: chiedere "
                                        "all'amministratore del database di concederlo, poi " +
                                        kCommandAgain + kToComplete;
}

std::string runAgain(Front front) {
    // The command-line wording is also what forCommandLine puts in place of kRunAgain, so a
    // message reads the same whichever way it was made.
    return front == Front::Window ? kRunAgain
                                  : kCommandAgain +
                                        " per completare la conversione: i pazienti e gli "
                                        "appuntamenti rimasti seguiranno i codici giusti.";
}

std::string notStartedBecause(Front front, const std::string& error) {
    // For a failure before the first change: the step is to try again and not to complete, unlike
    // in the three functions that follow.
    return kRunNotStarted + ". " + (front == Front::Window ? kEseguiAgain : kCommandAgain) +
           " per riprovare.\r\n" + error;
}

std::string stoppedPartWay(Front front, std::size_t done, std::size_t total,
                           const std::string& error) {
    // A total of 0 means that the count is not known, and the text then speaks only of the
    // patients already converted. With 12 of 300 it gives " dopo 12 pazienti completi su 300:
    // hanno". Both forms stop at "hanno", so one ending serves the two.
    const std::string reached = total == 0
                                    ? std::string(": i pazienti già convertiti hanno")
                                    : " dopo " + std::to_string(done) + " pazienti completi su " +
                                          std::to_string(total) + ": hanno";
    return "La conversione si è fermata" + reached +
           " già il nuovo codice, con i loro appuntamenti. " + runAgain(front) + "\r\n" + error;
}

std::string stoppedAtTheEnd(Front front, const std::string& error) {
    // Here all codes are already in place and only the report and the closing of the record
    // remain, so the text says that a repeated run changes no more codes.
    return "Tutti i pazienti hanno già il nuovo codice, con i loro appuntamenti, ma la "
           "conversione non ha potuto concludersi (il resoconto e la fine della sua "
           "registrazione nei database). " +
           (front == Front::Window ? kEseguiAgain : kCommandAgain) +
           " per concluderla: i codici non cambiano più.\r\n" + error;
}

std::string stoppedWhileWaiting(Front front, int seconds) {
    // Starts in lower case, to follow something such as the program's name. The window's form asks
    // for a restart of the program, which runAgain does not, because after this stop the program
    // has ended and its databases must be opened again.
    return "interrotto da un segnale mentre la conversione attendeva il server, che non ha "
           "risposto entro " +
           std::to_string(seconds) + " secondi: la conversione è fermata a metà. " +
           (front == Front::Window ? "Riavviare il programma, premere \"Apri Database\" e "
                                     "\"Esegui\" per completarla: i pazienti e gli appuntamenti "
                                     "rimasti seguiranno i codici giusti."
                                   : runAgain(front));
}

std::string patientNotRead(const std::string& previousId, const std::string& nextStep,
                           const std::string& error) {
    // Names the patient before, because the one that could not be read has no known id. In the
    // order of the run, patients up to and including previousId are complete.
    return "La conversione si è fermata: il paziente che segue " + kPatientId + previousId +
           " non si è potuto leggere dall'anagrafica. I pazienti fino a quello hanno già il "
           "nuovo codice, con i loro appuntamenti. " +
           nextStep + "\r\n" + error;
}

// Turns a message written for the window into the command line's words; text that matches no entry
// stays as it is. The search is exact and minds capital letters, which is why "con" and "Con" have
// separate entries. The table is built at the first call, when the constants it copies must
// already be initialised.
std::string forCommandLine(const std::string& message) {
    // The longer phrases first: a shorter one is part of some of them.
    static const std::pair<std::string, std::string> kPhrases[] = {
        {kRunAgain, runAgain(Front::CommandLine)},
        {kEseguiAgain, kCommandAgain},
        {"Premere di nuovo \"Esegui\" per riprovare", kCommandAgain + " per riprovare"},
        {"spuntare " + kAppointmentsOption + " e " + kPressRunAgain,
         "avviare di nuovo il comando senza --no-appointments"},
        {"togliere la spunta a " + kAppointmentsOption + " e " + kPressRunAgain,
         "avviare di nuovo il comando con --no-appointments"},
        {"premere di nuovo \"Apri Database\" e \"Esegui\"", "avviare di nuovo il comando"},
        {"Premere \"Apri Database\" e attendere che entrambi i database siano aperti, poi "
         "eseguire di nuovo la conversione",
         kCommandAgain},
        {"con " + kAppointmentsOption + " spuntato", "senza --no-appointments"},
        {"Con " + kAppointmentsOption + " spuntato", "Senza --no-appointments"},
        {kPressRunAgain, "avviare di nuovo il comando"},
    };
    std::string text = message;
    // Entries are applied one after the other over the whole text, in the table's order. Were
    // kEseguiAgain tried before kRunAgain, it would replace the start of that phrase and the
    // longer entry would no longer be found.
    for (const auto& [window, commandLine] : kPhrases) {
        // The next search starts behind the text just put in, so a replacement is not searched
        // again for the same phrase and the loop ends even if one contained it.
        for (std::size_t at = text.find(window); at != std::string::npos;
             at = text.find(window, at + commandLine.size())) {
            text.replace(at, window.size(), commandLine);
        }
    }
    return text;
}

const std::string kCheckHeading =
    "Verifica prima della conversione: nessun dato è stato cambiato.\n";
const std::string kCheckUndoHeading =
    "Verifica prima dell'annullamento: nessun dato è stato cambiato.\n";

std::string checkDatabases(const std::string& patients, const std::string& config,
                           bool updateAppointments) {
    // Takes two database names as they are given and writes three complete lines, so the next part
    // of the check can follow without a break of its own.
    return "Database dei pazienti: " + patients + "\nDatabase di configurazione: " + config +
           "\nAggiorna Appuntamenti: " + (updateAppointments ? "sì" : "no") + "\n";
}

std::string checkResumed(bool wouldComplete, const std::string& startedAt,
                         const std::string& hostName, const std::string& osUser) {
    // wouldComplete is false when the record exists but the check finds that the run could not go
    // on; the line then states the record and makes no promise.
    return std::string("Conversione interrotta, registrata nei database") +
           (wouldComplete ? ": verrebbe completata" : "") + "\n  iniziata il " + startedAt +
           " sulla postazione " + hostName + " (utente " + osUser + ")\n";
}

std::string checkStrayJournal(const std::string& file) {
    return "Registro non usato (questi database non registrano la sua conversione; si può "
           "cancellare): " +
           file + "\n";
}

const std::string kCheckNothingToDo =
    "Nessun paziente nell'anagrafica: la conversione non ha nulla da fare.\n";

// Opens a line that it does not end: checkNewCodes, checkAlreadyDone and checkCodesChanging give
// further pieces for it, and the line break is left to the caller.
std::string checkToRenumber(std::size_t count) {
    return "Pazienti da convertire: " + std::to_string(count);
}

// Starts with a space to continue the count: 300 patients give "Pazienti da convertire: 300 (nuovi
// codici da 1 a 300)".
std::string checkNewCodes(const std::string& first, const std::string& last) {
    return " (nuovi codici da " + first + " a " + last + ")";
}

std::string checkAlreadyDone(std::size_t count) {
    return ", già convertiti: " + std::to_string(count);
}

std::string checkSharedCodes(std::size_t codes) {
    // The number is that of the shared codes, not of the patients: three patients with code 12 and
    // two with code 15 give "2 codici". Their appointments cannot be divided because the code is
    // the only link to the patient.
    return "Pazienti con lo stesso vecchio codice: i loro appuntamenti non si distinguono e "
           "andranno tutti al primo di ciascun gruppo (" +
           std::to_string(codes) + (codes == 1 ? " codice" : " codici") + "):\n";
}

std::string checkSharedCode(const std::string& code, const std::string& ids) {
    // One line per shared code, indented below the heading of checkSharedCodes; ids is a finished
    // list, before which the field's name stands once.
    return "  codice " + quoted(code) + ": " + kPatientId + ids + "\n";
}

// The indent is an argument because the line can close lists of different depth: two spaces under
// shared codes, four under a table's codes without a patient.
std::string checkMoreCodes(const std::string& indent, std::size_t more) {
    return indent +
           (more == 1 ? std::string("e un altro codice")
                      : "e altri " + std::to_string(more) + " codici") +
           "\n";
}

const std::string kCheckWithoutCode =
    "Pazienti senza vecchio codice (gli appuntamenti con BADGE vuoto andranno al primo di "
    "loro):\n";

std::string checkNullCodes(std::size_t count, const std::string& ids) {
    // NULL and empty text are different values in SQL, so they are counted on separate lines,
    // although both stand for a patient without an old code.
    return "  NULL (" + std::to_string(count) + "): " + kPatientId + ids + "\n";
}

std::string checkEmptyCodes(std::size_t count, const std::string& ids) {
    return "  vuoto (" + std::to_string(count) + "): " + kPatientId + ids + "\n";
}

const std::string kCheckTables = "Tabelle degli appuntamenti (sezione [Agenda]):\n";

std::string checkTable(const std::string& table, std::size_t rows, std::size_t moving,
                       std::size_t orphaned) {
    // moving and orphaned are parts of the table's rows that the caller has counted. The line ends
    // in a line break, after which the codes without a patient can be listed, indented deeper.
    return "  " + table + ": verrà aggiornata; righe " + std::to_string(rows) + ", da spostare " +
           std::to_string(moving) + ", con un codice che nessun paziente ha " +
           std::to_string(orphaned) + "\n";
}

std::string checkOrphanedCode(const std::string& code, std::size_t rows) {
    return "    codice " + quoted(code) + ": " + rowsText(rows) + "\n";
}

std::string checkOrphanedWithoutCode(std::size_t rows) {
    // These rows have values that cannot be a code at all, so they are given as one count and not
    // code by code as in checkOrphanedCode.
    return "    con un valore che non può essere un codice: " + rowsText(rows) + "\n";
}

// Gives the same facts as passedOverLine in the form of the check's list: indented, with the line
// break at the end instead of the front.
std::string checkPassedOver(const std::string& entry, const std::string& reason) {
    return "  " + quoted(entry) + ": saltata (" + reason + ")\n";
}

const std::string kCheckTablesNotUpdated =
    "Tabelle degli appuntamenti: non aggiornate (--no-appointments)\n";
const std::string kCheckBadge = "Colonna BADGE:\n";

std::string checkBadgeColumn(const std::string& table, const std::string& capacity,
                             const std::string& longestCode, bool fits) {
    // An empty capacity means that the column sets no limit for these codes. Otherwise it is a
    // phrase from badgeWidth or badgeLargest, so a line can read "T: è larga 4 caratteri; codice
    // più lungo "12345" (5 cifre): NON ci sta".
    std::string line =
        "  " + table + ": " + (capacity.empty() ? "nessun limite per questi codici" : capacity);
    if (!longestCode.empty()) {
        line += "; codice più lungo " + quoted(longestCode) + " (" +
                std::to_string(longestCode.size()) + " cifre)";
    }
    // The verdict comes from the caller; nothing is compared here, so `fits` must agree with the
    // capacity and the code shown before it.
    return line + (fits ? ": ci sta" : ": NON ci sta") + "\n";
}

const std::string kCheckWouldStart = "Esito: la conversione si potrebbe avviare.\n";
// Ends in a colon and a line break because the reason for the refusal is to follow; the favourable
// outcome above is complete in itself.
const std::string kCheckWouldRefuse = "Esito: la conversione verrebbe rifiutata:\n";
const std::string kCheckUndoWouldStart = "Esito: l'annullamento si potrebbe avviare.\n";
const std::string kCheckUndoWouldRefuse = "Esito: l'annullamento verrebbe rifiutato:\n";

// Tells patients who get a different code from those whose new code equals the old one. It starts
// with a comma, as a further piece of the line that checkToRenumber opens.
std::string checkCodesChanging(std::size_t count) {
    return ", di cui con un codice che cambia davvero: " + std::to_string(count);
}

std::string cannotCreateFile(const std::string& file, const std::string& reason) {
    return "Cannot create file \"" + file + "\". " + reason;
}

std::string temporaryFolderUnusable(const std::string& variable, const std::string& value) {
    const std::string opening =
        "La cartella temporanea, dove la lista degli appuntamenti si legge da IMPOSTAZIONI, ";
    if (variable.empty()) {
        // An empty variable means that no setting led to a folder and the system's default does
        // not exist either, so the operator is told to set TMPDIR.
        return opening +
               "non si trova: nessuna variabile la indica e la cartella predefinita del "
               "sistema non esiste. Indicarne una che esiste con TMPDIR, poi riprovare";
    }
    // Here a setting exists but points to something that is not a folder. Both its name and its
    // value are shown, and removing it is offered too, as the default may then serve.
    return opening + "non si può usare: la variabile " + variable + " indica " + quoted(value) +
           ", che non è una cartella esistente. Correggere " + variable +
           " (o toglierla), poi riprovare";
}

std::string fileFailure(const char* what, const std::string& file) {
    return std::string(what) + " file \"" + file + "\"";
}

std::string tableNotWritable(const std::string& table, const std::string& where,
                             const std::string& why, const std::string& serverText) {
    // The conversion needs to write to each of its tables, so one that cannot be updated is
    // reported before any code changes. The server's own text goes on the second line.
    return "La tabella " + table + " del database " + where + " non può essere aggiornata (" + why +
           "): la conversione " + kNotStarted + ".\r\n" + serverText;
}

std::string interruptedRunTableHint(const std::string& table) {
    // An interrupted run cannot just be refused, as some patients already have new codes. The
    // second way out therefore has a price that the text states: the rows of this table keep the
    // codes they have now. The words about "Apri Database" and "Esegui" match an entry of their
    // own in forCommandLine.
    return "Per completare la conversione interrotta: concedere all'utente delle credenziali "
           "il permesso UPDATE sulla tabella " +
           table +
           ", oppure togliere la sua voce dall'elenco [Agenda] di IMPOSTAZIONI e premere di "
           "nuovo \"Apri Database\" e \"Esegui\": la conversione completerà le altre tabelle, e "
           "le righe di " +
           table + " terranno i codici che hanno.";
}

std::string lockFolderAdvice(const std::string& user, const std::string& lockFolder) {
    // A login session gets its groups when it starts, so the new membership does not reach
    // programs already open; this is why the text asks the user to log out and in again.
    return "Per aprire i database locali l'utente " + user +
           " deve far parte del gruppo firebird, che possiede la cartella " + lockFolder +
           " del motore incorporato. Un amministratore lo aggiunge una volta con il comando "
           "\"adduser " +
           user + " firebird\"; poi occorre uscire dalla sessione e rientrare.";
}

std::string databaseSideError(const std::string& side, const std::string& name,
                              const std::string& error) {
    return "Database " + side + " " + name + ": " + error;
}

// An existing file is left alone, since overwriting it would lose credentials that may still be in
// use; the operator has to remove it first.
std::string credentialsAlreadyThere(const std::string& file) {
    return "il file delle credenziali " + file +
           " c'è già e non viene sovrascritto: per scriverne uno nuovo toglierlo prima.";
}

std::string credentialsNotWritten(const std::string& file, const std::string& reason) {
    return "le credenziali non sono state scritte in " + file + ": " + reason;
}

std::string credentialsWritten(const std::string& file) {
    // States the owner-only access as a fact, so it fits only a file that was really created that
    // way.
    return "Credenziali scritte in " + file + " (leggibile e scrivibile dal solo proprietario).";
}

std::string backupFolderMissingThere(const std::string& folder) {
    // Names the folder itself, where kBackupFolderMissing names the option: here the folder was
    // typed as an answer and not given as an argument.
    return "la cartella " + folder + " non esiste: crearla prima, o indicarne un'altra.";
}

std::string backupFolderNotWritableThere(const std::string& folder) {
    return "l'utente non può scrivere nella cartella " + folder + ": indicarne una sua.";
}

std::string backupFolderSet(const std::string& folder) {
    // Speaks of every later conversion, since the folder is now a setting; backupAnnounced is the
    // text for the single run about to start.
    return "Ogni conversione farà prima una copia di sicurezza dei due database nella cartella " +
           folder + ".";
}

std::string backupFolderRefused(const std::string& folder, const std::string& reason) {
    // Carries the system's reason, for a failure other than the plain lack of rights that
    // backupFolderNotWritableThere describes.
    return "nella cartella " + folder + " non si può scrivere (" + reason + ").";
}

}  // namespace texts
