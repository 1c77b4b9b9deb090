/*
 * Builds the Italian wording for undoing a conversion: the question, the refusals and the lines of
 * a check. The functions decide nothing: each one joins its arguments into a new string as they
 * come, so choosing the right text and checking the values is the caller's part. The refusals
 * share one closing clause, which tells the operator that no code was changed, so they fit only
 * before the first write.
 */
#include "texts/undo_texts.h"

#include "texts/operator_texts.h"

namespace texts {

namespace {

// Ends a sentence already begun, hence the small initial and the full stop: callers put "; "
// before it and nothing after it. Being built at start-up, it must not be needed by another source
// file's static initialiser.
const std::string kNothingChanged = "nessun codice è stato cambiato.";
// The trailing space matters, as the file name is appended directly.
const std::string kUndoData = "Il file per l'annullamento ";

}  // namespace

std::string undoQuestionLine(const std::string& runId, const std::string& whereAndWhen) {
    return "Sarà annullata la conversione " + runId + ", avviata " + whereAndWhen +
           ": ogni paziente riavrà il suo vecchio codice, e i suoi appuntamenti con lui.";
}

std::string undoDataUnreadable(const std::string& file, const std::string& reason) {
    return kUndoData + file + " non si può leggere (" + reason + "); " + kNothingChanged;
}

std::string undoDataDamaged(const std::string& file, const std::string& what) {
    return kUndoData + file + " è danneggiato (" + what + ") e non si può usare; " +
           kNothingChanged;
}

// Makes no promise about the codes and has no final stop, unlike the two texts above.
std::string undoFileNotWritten(const std::string& file, const std::string& reason) {
    return kUndoData + file + " non si è potuto scrivere (" + reason + ")";
}

std::string undoNotOfThisPair(const std::string& runId, const std::string& patientsDatabase,
                              const std::string& configDatabase) {
    return "La conversione " + runId + " non risulta finita su questi database (pazienti " +
           patientsDatabase + ", configurazione " + configDatabase +
           "): il resoconto è di un'altra coppia di database; " + kNothingChanged;
}

// runId is the conversion whose undo was asked for; the later one, to be undone first, is not
// identified.
std::string undoAfterLaterConversion(const std::string& runId) {
    return "Dopo la conversione " + runId +
           " questi database hanno avuto un'altra conversione: annullare prima quella, con il "
           "suo resoconto; " +
           kNothingChanged;
}

std::string undoAlreadyDone(const std::string& runId) {
    return "La conversione " + runId + " è già stata annullata su questi database; " +
           kNothingChanged;
}

std::string undoTableNotListed(const std::string& table) {
    return "La tabella " + table +
           ", aggiornata dalla conversione, non esiste o non è nella sezione [Agenda] del "
           "database di configurazione aperto; " +
           kNothingChanged;
}

std::string undoWhileRunInterrupted(const std::string& whereAndWhen) {
    return "Su questi database c'è una conversione interrotta, avviata " + whereAndWhen +
           ": completarla prima (con una conversione senza --undo), poi annullare; " +
           kNothingChanged;
}

std::string undoCodesChanged(const std::string& patients) {
    return "Il codice di questi pazienti non è né quello di prima né quello di dopo la "
           "conversione: CODICE_CLIENTE " +
           patients + ". Dare a questi pazienti uno dei due codici, poi annullare di nuovo; " +
           kNothingChanged;
}

// Old code comes before new, and swapped arguments would still compile. Id 12 with codes 7, 5 and
// 9 reads: 12, ora 7, prima 5, dopo 9, each code passed through quoted().
std::string undoChangedPatient(const std::string& id, const std::string& code,
                               const std::string& oldCode, const std::string& newCode) {
    return id + " (ora " + quoted(code) + ", prima " + quoted(oldCode) + ", dopo " +
           quoted(newCode) + ")";
}

std::string undoAddedWithConversionCodes(const std::string& patients) {
    return "Questi pazienti sono stati aggiunti dopo la conversione con un codice che la "
           "conversione ha dato o l'annullamento ridà a un altro paziente: CODICE_CLIENTE " +
           patients + ". Dare loro un altro codice, poi annullare di nuovo; " + kNothingChanged;
}

// Carries its own line break, which checkToRestore leaves to the caller.
std::string checkUndo(const std::string& runId, const std::string& whereAndWhen) {
    return "Annullamento della conversione " + runId + ", avviata " + whereAndWhen + "\n";
}

std::string checkToRestore(std::size_t count) {
    return "Pazienti da riportare al codice di prima: " + std::to_string(count);
}

}  // namespace texts
