#include "texts/pair_texts.h"

namespace texts {

namespace {

const std::string kPutBack =
    ": molto probabilmente è stato rimesso da una copia di sicurezza o da una copia del file "
    "fatta prima";
const std::string kNothingChanged = " Nessun codice è stato cambiato.";

std::string argument(const std::string& text) {
    return text.find(' ') == std::string::npos ? text : "\"" + text + "\"";
}

// Which report the repair reads, and how to find it.
std::string reportOf(const std::string& conversionId) {
    return ", dove RESOCONTO è il resoconto della conversione " + conversionId +
           " (il file .csv con la riga \"Identità della conversione;" + conversionId +
           "\", nella cartella dei dati della postazione dove è finita, con accanto il suo "
           ".annulla)";
}

}  // namespace

std::string lackedConversion(const std::string& runId, const std::string& whereAndWhen) {
    return "la conversione " + runId + ", avviata " + whereAndWhen;
}

std::string lackedUndo(const std::string& conversionId, const std::string& whereAndWhen) {
    return "l'annullamento della conversione " + conversionId + ", avviato " + whereAndWhen;
}

std::string repairCommand(const std::string& option, const std::string& patientsDatabase,
                          const std::string& configDatabase) {
    return "Project1 " + option + " RESOCONTO --patients " + argument(patientsDatabase) +
           " --config " + argument(configDatabase);
}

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
