/*
 * Builds the Italian sentences for a pair of databases whose finished runs differ: the refusal
 * that explains the mismatch, then the outcomes of repairing it. The text is made in layers: a
 * noun phrase for the lacked run and a command line are composed first, and the larger messages
 * take them in as ready strings. Fragments therefore depend on each other's leading and closing
 * punctuation, and a change to one has to be read in the sentences that embed it. Nothing here
 * looks at a database; ids, names and counts come from the caller and are inserted as they are.
 */
#include "texts/pair_texts.h"

#include "texts/operator_texts.h"

namespace texts {

namespace {

// Starts with a colon and has no closing stop, because both refusals put it after "registra" and
// go on with ", e".
const std::string kPutBack =
    ": molto probabilmente è stato rimesso da una copia di sicurezza o da una copia del file "
    "fatta prima";
// A sentence of its own with a leading blank, so the text before it must end with a full stop.
const std::string kNothingChanged = " Nessun codice è stato cambiato.";

// Only a blank brings the quotes: C:\dati.fdb stays as it is, while C:\Studio Uno\dati.fdb is
// wrapped so that the shell passes it as one argument.
std::string argument(const std::string& text) {
    return text.find(' ') == std::string::npos ? text : "\"" + text + "\"";
}

// Which report the repair reads, and how to find it.
std::string reportOf(const std::string& conversionId) {
    // Explains the placeholder RESOCONTO that repairCommand leaves in the command, so it has to
    // follow that command directly. The quoted row repeats kReportRunId of report_texts.h and the
    // CSV semicolon: for run R1 the operator looks for "Identità della conversione;R1". If that
    // label changes, this text must change with it.
    return ", dove RESOCONTO è il resoconto della conversione " + conversionId +
           " (il file .csv con la riga \"Identità della conversione;" + conversionId +
           "\", nella cartella dei dati della postazione dove è finita, con accanto il suo "
           ".annulla)";
}

}  // namespace

// A phrase in lower case with its article and no full stop, since it is inserted in the middle of
// sentences such as configLacksRun and repairQuestion.
std::string lackedConversion(const std::string& runId, const std::string& whereAndWhen) {
    return "la conversione " + runId + ", avviata " + whereAndWhen;
}

// The id is that of the conversion that was undone, while whereAndWhen tells when the undo itself
// began.
std::string lackedUndo(const std::string& conversionId, const std::string& whereAndWhen) {
    return "l'annullamento della conversione " + conversionId + ", avviato " + whereAndWhen;
}

std::string repairCommand(const std::string& option, const std::string& patientsDatabase,
                          const std::string& configDatabase) {
    // RESOCONTO stays literal, since the operator has to put the report's path there. The option
    // is one of the header's two constants and is not quoted; the two database names go through
    // argument.
    return "Project1 " + option + " RESOCONTO --patients " + argument(patientsDatabase) +
           " --config " + argument(configDatabase);
}

// The database that lacks the run comes first, so the two database parameters are in the opposite
// order from patientsLackRun. All are strings, and a swap would compile and blame the wrong
// database.
std::string configLacksRun(const std::string& run, const std::string& configDatabase,
                           const std::string& patientsDatabase, const std::string& conversionId,
                           const std::string& command) {
    return "Il database di configurazione " + configDatabase + " non registra " + run +
           ", che il database dei pazienti " + patientsDatabase + " registra" + kPutBack +
           ", e i suoi appuntamenti non hanno i codici che i pazienti hanno ora. Una conversione "
           "li darebbe ad altri pazienti. Per portarvi ciò che manca: " +
           command + reportOf(conversionId) +
           "; le righe aggiunte dopo la copia restano come sono e vengono elencate. Oppure "
           "rimettere anche il database dei pazienti dalla copia fatta insieme a quella." +
           kNothingChanged;
}

std::string patientsLackRun(const std::string& run, const std::string& patientsDatabase,
                            const std::string& configDatabase, const std::string& conversionId,
                            const std::string& command) {
    // Unlike the configuration side, this way forward has a condition: the register must still
    // hold the same patients with the same codes. registerDiffers is the text for when it does
    // not.
    return "Il database dei pazienti " + patientsDatabase + " non registra " + run +
           ", che il database di configurazione " + configDatabase + " registra" + kPutBack +
           ", e i codici dei pazienti non sono quelli che hanno ora gli appuntamenti. Una "
           "conversione darebbe gli appuntamenti ad altri pazienti. Per completarvi ciò che "
           "manca: " +
           command + reportOf(conversionId) +
           "; si può solo se l'anagrafica è ancora quella di allora (gli stessi pazienti con gli "
           "stessi codici), e gli appuntamenti non si toccano. Oppure rimettere anche il database "
           "di configurazione dalla copia fatta insieme a quella." +
           kNothingChanged;
}

}  // namespace texts

namespace texts {

namespace {

// Continues a sentence with a semicolon and closes it, so the texts that end with it must not put
// a full stop before it. kNothingChanged above works the other way round.
const std::string kNoCodeChanged = "; nessun codice è stato cambiato.";

}  // namespace

// Gives, for example, "di configurazione X", which the repair texts put after "database" to read
// "Al database di configurazione X". The two refusals above spell out the role themselves and
// would say it twice if given this form.
std::string repairedDatabase(const std::string& role, const std::string& database) {
    return role + " " + database;
}

// otherOption is the option for the opposite direction, offered in case the operator picked the
// wrong side.
std::string repairNothingLacking(const std::string& database, const std::string& otherOption) {
    return "Al database " + database +
           " non manca nessuna conversione né annullamento che l'altro database registra: non c'è "
           "nulla da portarvi (se manca all'altro, usare " +
           otherOption + ")" + kNoCodeChanged;
}

std::string repairOtherReportFirst(const std::string& database, const std::string& lacked,
                                   const std::string& conversionId) {
    return "Al database " + database + " manca prima " + lacked +
           ": portare prima quella, con il resoconto della conversione " + conversionId +
           kNoCodeChanged;
}

// Runs later than the lacked one show that this is not simply an older copy, so the only way
// offered is to put back both databases from copies made together.
std::string repairOutOfOrder(const std::string& database, const std::string& lacked) {
    return "Il database " + database + " registra conversioni venute dopo " + lacked +
           ", che gli manca: non è una copia fatta prima di quella e non si può completare così. "
           "Rimettere i due database dalle copie fatte insieme" +
           kNoCodeChanged;
}

std::string repairWhileRunInterrupted(const std::string& whereAndWhen) {
    return "Su questi database c'è una conversione interrotta, avviata " + whereAndWhen +
           ": prima di portare ciò che manca bisogna che i due database registrino le stesse "
           "conversioni; rimettere i due database dalle copie fatte insieme" +
           kNoCodeChanged;
}

// The message states two conditions together: the table has lost its primary key, and the
// configuration database is not the file the conversion ran on. Rows are then impossible to find
// again.
std::string repairTableWithoutKey(const std::string& table) {
    return "La tabella " + table +
           " non ha la chiave primaria che aveva alla conversione, e il database di "
           "configurazione non è il file su cui la conversione è avvenuta: le sue righe non si "
           "possono ritrovare. Rimettere i due database dalle copie fatte insieme" +
           kNoCodeChanged;
}

std::string registerDiffers(const std::string& conversionId, const std::string& differences,
                            std::size_t count) {
    // Only a count of 1 takes the singular: 1 gives "(1 differenza: ", while 0 or 3 give
    // "differenze". The count is passed separately because differences is already joined text and
    // is not counted here.
    return "L'anagrafica non è più quella che la conversione " + conversionId + " ha rinumerato (" +
           std::to_string(count) + (count == 1 ? " differenza" : " differenze") + ": " +
           differences +
           "): i codici dati di nuovo non sarebbero quelli che hanno ora gli appuntamenti. "
           "Rimettere anche il database di configurazione dalla copia fatta insieme a quella del "
           "database dei pazienti" +
           kNoCodeChanged;
}

// This and the next two are items for the parentheses of registerDiffers, hence no capitalised
// sentence and no full stop.
std::string registerMissing(const std::string& id) {
    return "CODICE_CLIENTE " + id + " non c'è più";
}

std::string registerAdded(const std::string& id, const std::string& code) {
    return "CODICE_CLIENTE " + id + " (" + quoted(code) + ") è stato aggiunto dopo";
}

// code is what the patient has now, expected what the conversion left; exchanging them would
// reverse the meaning without a compile error.
std::string registerChanged(const std::string& id, const std::string& code,
                            const std::string& expected) {
    return "CODICE_CLIENTE " + id + " ha " + quoted(code) + " invece di " + quoted(expected);
}

std::string repairNotRecorded(const std::string& table, const std::string& database) {
    // The table is named twice, the second time inside a GRANT statement whose "..." the operator
    // replaces with the user of the credentials.
    return "L'utente delle credenziali non può scrivere nella tabella " + table + " del database " +
           database +
           ", dove resta scritto che la conversione vi è stata portata: servono SELECT e INSERT "
           "(GRANT ALL ON " +
           table + " TO ...)" + kNoCodeChanged;
}

// From here to kRepairRecorded the texts are whole lines ending in a newline, to be put one after
// another without separators.
std::string repairCheckHeading(const std::string& lacked, const std::string& database) {
    return "Verifica: " + lacked + " da portare nel database " + database + "\n";
}

std::string repairDoneHeading(const std::string& lacked, const std::string& database) {
    return "Portata nel database " + database + ": " + lacked + "\n";
}

std::string repairPatients(std::size_t count) {
    return "Pazienti che ricevono il codice: " + std::to_string(count) + "\n";
}

std::string repairRows(const std::string& table, std::size_t count) {
    return "Tabella " + table + ": righe che ricevono il codice: " + std::to_string(count) + "\n";
}

// Heading for the row texts below, which are indented by two blanks to stand under it.
const std::string kRepairLeftAlone = "Righe lasciate come sono:\n";

std::string rowNotFound(const std::string& table, const std::string& key, const std::string& id) {
    return "  " + table + " " + key + " (del paziente CODICE_CLIENTE " + id +
           "): non c'è nel database rimesso, era stata prenotata dopo la copia\n";
}

std::string rowChangedSince(const std::string& table, const std::string& key,
                            const std::string& code, const std::string& id) {
    return "  " + table + " " + key + " (del paziente CODICE_CLIENTE " + id + "): ha " +
           quoted(code) + ", cambiata dopo la copia\n";
}

// Takes no patient id, unlike the two texts above: the conversion may never have seen this row.
std::string rowAddedSince(const std::string& table, const std::string& key,
                          const std::string& code) {
    return "  " + table + " " + key + ": ha " + quoted(code) +
           ", aggiunta dopo la copia o non vista dalla conversione\n";
}

const std::string kRepairWouldStart = "Esito: si potrebbe portare.\n";
const std::string kRepairRecorded =
    "Il database registra ora la conversione come l'altro: i due database sono di nuovo una "
    "coppia.\n";

}  // namespace texts

namespace texts {

// The option names are written out here and in kRepairAlone, not taken from kRepairConfigOption
// and kRepairPatientsOption, so renaming an option means editing these too.
const std::string kOneReportOption =
    "--undo, --repair-config e --repair-patients si usano uno alla volta";
const std::string kRepairAlone =
    "--repair-config e --repair-patients non si usano con --backup né con --no-appointments";

// Expects database in the form repairedDatabase gives, and ends at the question mark without a
// newline.
std::string repairQuestion(const std::string& lacked, const std::string& database) {
    return "Portare nel database " + database + " " + lacked + "?";
}

const std::string kRepairNotConfirmed =
    "Non è stato portato nulla: nessun codice è stato cambiato.";

}  // namespace texts
