/*
 * Builds the Italian messages about tables that stop a conversion or an undo: the program's own
 * tables with unexpected columns, tables whose trigger or constraint refuses a new code, and undo
 * files whose digest does not match or was never recorded. For the program's own tables the text
 * grows in three steps: column phrases are joined by the caller, ownTableDiffers wraps them into a
 * sentence for one table, and ownTablesRefusal closes the list with what to do. The shared
 * fragments fix the grammar at the joints.
 */
#include "texts/table_texts.h"

namespace texts {

namespace {

// Begins in lower case and without a blank, to follow "e " or "; ". pair_texts.cpp has a constant
// of the same name in another form; the unnamed namespaces keep them apart.
const std::string kNothingChanged = "nessun codice è stato cambiato.";
const std::string kColumn = "la colonna ";
// Breaks off after "le righe di ", so whoever uses it must add the table name and then "terranno i
// codici che hanno".
const std::string kAgendaEntry =
    "togliere la sua voce dall'elenco [Agenda] di IMPOSTAZIONI e premere di nuovo \"Apri "
    "Database\" e \"Esegui\": la conversione completerà le altre tabelle, e le righe di ";

}  // namespace

std::string ownTableDiffers(const std::string& table, const std::string& role,
                            const std::string& database, const std::string& differences) {
    // Adds the full stop itself, so the joined differences must come without one.
    return "La tabella " + table + " del database " + role + " " + database +
           ", dove la conversione registra il suo stato, non ha le colonne che il programma vi "
           "scrive: " +
           differences + ".";
}

// The line break before the advice is added here, so tables needs none at its end.
std::string ownTablesRefusal(const std::string& tables) {
    return tables +
           "\r\nSe la tabella è di un altro programma, rinominarla; se è di questo, ridarle le "
           "colonne come descritto nella documentazione. La conversione non è stata avviata e " +
           kNothingChanged;
}

// With column X and type T this reads "manca la colonna X (T)"; like the phrases below it has no
// full stop, because several may be joined by "; ".
std::string ownColumnMissing(const std::string& column, const std::string& expectedType) {
    return "manca " + kColumn + column + " (" + expectedType + ")";
}

std::string ownColumnType(const std::string& column, const std::string& foundType,
                          const std::string& expectedType) {
    return kColumn + column + " è " + foundType + " invece di " + expectedType;
}

std::string ownColumnNotNull(const std::string& column) {
    return kColumn + column + " non ammette NULL, che il programma vi scrive";
}

std::string ownColumnComputed(const std::string& column) {
    return kColumn + column + " è calcolata (COMPUTED BY) e non si può scrivere";
}

// Such a column matters although the program never writes it: an INSERT that leaves it out would
// be rejected by the server.
std::string ownColumnRequired(const std::string& column) {
    return kColumn + column +
           ", che il programma non scrive, non ammette NULL e non ha un valore predefinito";
}

// Fits the foundType slot of ownColumnType: type 99 reads "è di tipo 99 invece di" and the
// expected type.
std::string otherColumnType(std::int64_t type) {
    return "di tipo " + std::to_string(type);
}

// Offers two ways out: have the trigger or constraint removed, or drop the table from the [Agenda]
// list, at the price that its rows keep their present codes.
std::string interruptedRunRefusingTableHint(const std::string& table) {
    return "Per completare la conversione interrotta: far togliere all'amministratore del "
           "database il trigger o il vincolo che rifiuta il cambio del codice in " +
           table + ", oppure " + kAgendaEntry + table + " terranno i codici che hanno.";
}

// Says first that pressing "Esegui" again is not enough, since the refusal comes from the server
// and would be repeated until the table or the list changes.
std::string refusedChangeNextStep(const std::string& table) {
    return "Il server rifiuta il cambio del codice nella tabella " + table +
           " (un suo trigger o un suo vincolo): premere di nuovo \"Esegui\" non basta. Far "
           "togliere il trigger o il vincolo all'amministratore del database e premere di nuovo "
           "\"Esegui\", oppure " +
           kAgendaEntry + table + " terranno i codici che hanno.";
}

std::string undoFileNotTheConversions(const std::string& runId, const std::string& fileSha256,
                                      const std::string& role, const std::string& database,
                                      const std::string& recordedSha256) {
    // The file's digest comes first and the recorded one last; swapped arguments would compile and
    // tell the operator the reverse.
    return "Il file per l'annullamento non è quello che la conversione " + runId +
           " ha scritto: la sua impronta SHA-256 è " + fileSha256 + ", il database " + role + " " +
           database + " ha registrato " + recordedSha256 +
           ". Il file è stato cambiato dopo la conversione e non si può usare; " + kNothingChanged;
}

// Here there is nothing to compare with, so the undo is refused even though the file may be
// unchanged. The text names both possible reasons because it is not told which one applies.
std::string undoFileDigestNotRecorded(const std::string& runId, const std::string& table,
                                      const std::string& column) {
    return "Questi database non registrano l'impronta SHA-256 del file per l'annullamento della "
           "conversione " +
           runId + " (fatta da una versione precedente del programma, o la tabella " + table +
           " non ha la colonna " + column +
           " e l'utente delle credenziali non ha potuto aggiungerla): il file non si può "
           "verificare, e un file cambiato darebbe a un paziente il codice o gli appuntamenti di "
           "un altro. L'annullamento è rifiutato; " +
           kNothingChanged;
}

}  // namespace texts
