/*
 * Finds out, before a conversion starts, what earlier runs have left in the two databases and in
 * the local journal folder. The run records are read first, then the locks of unfinished ones are
 * tried, then the journal of a run still in the working stage is checked and parsed, and last the
 * local journals are sorted. Each step adds to one RunState, which also takes ownership of the
 * locks to be held. Expected obstacles are collected there as refusals instead of being thrown, so
 * the caller must look at them before going on.
 */
#include "renumbering/run_state.h"

#include "database/connection.h"
#include "database/data_set.h"
#include "platform/local_encoding.h"
#include "platform/private_files.h"
#include "platform/sha256.h"

namespace renumbering {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPatientsRole = "dei pazienti";
constexpr const char* kConfigRole = "di configurazione";

// The exception is stored with its concrete type, so whoever rethrows it can still tell a
// JournalError from a RunRefused.
template <typename Error>
void refuse(RunState& state, const std::string& message) {
    state.refusals.push_back(std::make_exception_ptr(Error(message)));
}

// A record not finished may belong to a run at work: only its lock tells.
bool lockRecord(RunState& state, std::unique_ptr<RunRecordLock>& slot, db::Connection& connection,
                const char* role, const RunRecord& record, bool hold) {
    // The lock is built locally and moved into the state only when it is to be held; otherwise the
    // object is destroyed on return and the call was just a test. A refusal is recorded and
    // reported as false, while other exceptions pass through.
    auto lock = std::make_unique<RunRecordLock>(connection, role);
    try {
        lock->lock(record);
    } catch (const RunRefused&) {
        state.refusals.push_back(std::current_exception());
        return false;
    }
    if (hold) {
        slot = std::move(lock);
    }
    return true;
}

std::string runText(const RunRecord& record) {
    return "una conversione avviata " + whereAndWhen(record) + " e non conclusa";
}

void readJournalOf(RunState& state, const RunComponents& components) {
    // The patients record must be present here; readRunState calls this only after checking that
    // it is and that its stage is Working.
    RunRecord& patients = *state.patientsRecord;
    const std::string patientsName = components.patients.connection().databaseName();
    const std::string where = "nel database dei pazienti " + patientsName;
    // The checksum is compared before parsing, so altered text is refused without reaching the
    // parser.
    if (platform::sha256Hex(patients.journal) != patients.journalSha256) {
        refuse<JournalError>(
            state, "Il registro della conversione " + where +
                       " è stato alterato: la sua somma di controllo (SHA-256) non corrisponde "
                       "al contenuto, e non si può usare. Nessun codice è stato cambiato. "
                       "Ripristinare i due database dalla copia di sicurezza fatta prima della "
                       "conversione.");
        return;
    }
    try {
        state.journal = parseJournal(patients.journal, where);
    } catch (const JournalError&) {
        state.refusals.push_back(std::current_exception());
        return;
    }
    // Read; its text is not needed again, and is as large as the snapshot.
    std::string().swap(patients.journal);
    // A journal can be intact and still belong to another run, which the checksum cannot show. The
    // record's runId remains usable here because only its journal text was released.
    if (state.journal->runId != patients.runId) {
        state.journal.reset();
        refuse<JournalError>(state, "Il registro della conversione " + where +
                                        " non è quello della conversione registrata; nessun "
                                        "codice è stato cambiato.");
        return;
    }
    const RunRecord* config = state.configRecord ? &*state.configRecord : nullptr;
    // The configuration database matters only when the journal includes appointments. In that case
    // both databases must record the same run: a configuration record that is absent, or that
    // carries another runId, leads to a refusal, with a different wording for each case.
    if (state.journal->updateAppointments &&
        (config == nullptr || config->runId != patients.runId)) {
        refuse<RunRefused>(
            state,
            "Il database dei pazienti " + patientsName + " registra " + runText(patients) +
                ", ma il database di configurazione " + components.configConnection.databaseName() +
                (config == nullptr
                     ? std::string(" non ne registra nessuna")
                     : " registra un'altra conversione, avviata " + whereAndWhen(*config)) +
                ": non è il database di configurazione su cui la conversione era cominciata "
                "(per esempio è stato ripristinato da una copia fatta prima). Aprire insieme "
                "i due database su cui la conversione era cominciata per completarla. La "
                "conversione non è stata avviata e nessun codice è stato cambiato.");
        // Dropping the journal keeps questionLines from offering to resume a run that was just
        // refused.
        state.journal.reset();
    }
}

}  // namespace

// Whenever readRunState leaves a journal in the state, the patients record it came from is there
// too, so the record is read here without a check of its own. With neither a journal nor stray
// files the result is empty.
std::string RunState::questionLines() const {
    std::string lines;
    if (journal) {
        lines += std::string("\n") + kResumeLine + "\nEra stata avviata " +
                 whereAndWhen(*patientsRecord) + ".";
    }
    for (const std::filesystem::path& file : strayJournals) {
        lines += "\nIl file " + platform::localText(file) +
                 " è il registro di una conversione che questi database non registrano (fatta "
                 "su una copia, già conclusa, o di una versione precedente del programma): non "
                 "verrà usato e si può cancellare.";
    }
    return lines;
}

namespace {

// The journals in the data folder that are not this run's. A link to a folder
// elsewhere, a shared folder or one of another user's is not ours: nothing is read
// from it or written to it.
void readJournalFolder(RunState& state, const RunComponents& components) {
    db::Connection& patients = components.patients.connection();
    std::error_code missing;
    // symlink_status looks at the link itself, so even a link whose target is gone counts as
    // existing and goes through the privacy check. A folder that does not exist yet skips the
    // check and is no error.
    if (fs::exists(fs::symlink_status(components.journalFolder, missing))) {
        try {
            platform::requirePrivateFolder(components.journalFolder);
        } catch (const std::system_error& error) {
            refuse<JournalError>(
                state, "La cartella dei registri e dei resoconti " +
                           platform::localText(components.journalFolder) +
                           " non è riservata all'utente (" + error.what() +
                           "): la conversione non vi legge né scrive nulla, non è stata avviata "
                           "e nessun codice è stato cambiato. Toglierla o renderla dell'utente e "
                           "accessibile solo a lui (chmod 700), poi premere di nuovo \"Esegui\".");
            return;
        }
    }
    const std::string runId = state.journal ? state.journal->runId : std::string();
    for (const LocalJournal& local : findJournals(
             components.journalFolder, {patients.databaseName(), patients.creationStamp()})) {
        // Without a parsed journal the wanted runId is empty, and a local journal lacking its own
        // would then compare equal. The separate test for empty still lists it as a stray.
        if (local.runId.empty() || local.runId != runId) {
            state.strayJournals.push_back(local.file);
        }
    }
}

}  // namespace

// With no open patients database the result is an empty state, without refusals. The locks in the
// returned state last as long as it does, so a caller that asks for them must keep it for the
// whole run.
RunState readRunState(const RunComponents& components, bool updateAppointments, bool holdLocks) {
    RunState state;
    db::Connection& patients = components.patients.connection();
    db::Connection& config = components.configConnection;
    if (!patients.connected()) {
        return state;
    }
    try {
        state.patientsRecord = readRunRecord(patients, kPatientsRole, true);
        if (config.connected()) {
            state.configRecord = readRunRecord(config, kConfigRole, false);
        }
    } catch (const RunRefused&) {
        state.refusals.push_back(std::current_exception());
        return state;
    }
    const RunRecord* patientsRecord = state.patientsRecord ? &*state.patientsRecord : nullptr;
    const RunRecord* configRecord = state.configRecord ? &*state.configRecord : nullptr;
    // A finished record needs no lock. If the lock is refused, the function returns before reading
    // the journal, since the run that holds it may still be at work.
    if (patientsRecord != nullptr && patientsRecord->stage != RunStage::Finished &&
        !lockRecord(state, state.patientsLock, patients, kPatientsRole, *patientsRecord,
                    holdLocks)) {
        return state;
    }
    // Only the record of this pair's own run is held; another is only tried.
    const bool sameRun = patientsRecord != nullptr && configRecord != nullptr &&
                         configRecord->runId == patientsRecord->runId;
    // For example, with patients at run A and configuration at an unfinished run B, B's lock is
    // tried but not kept, even when holdLocks is true.
    if (configRecord != nullptr && configRecord->stage != RunStage::Finished &&
        !lockRecord(state, state.configLock, config, kConfigRole, *configRecord,
                    holdLocks && sameRun)) {
        return state;
    }

    // A Working patients record takes precedence, and its journal decides whether the
    // configuration must match. Otherwise a Working configuration record is refused only if
    // appointments are wanted now and the patients database does not record the same run. Patients
    // finished with run A and configuration working on run B is refused; both on run B, finished
    // for the patients, is not.
    if (patientsRecord != nullptr && patientsRecord->stage == RunStage::Working) {
        readJournalOf(state, components);
    } else if (updateAppointments && configRecord != nullptr &&
               configRecord->stage == RunStage::Working &&
               (patientsRecord == nullptr || patientsRecord->runId != configRecord->runId)) {
        refuse<RunRefused>(
            state, "Il database di configurazione " + config.databaseName() + " registra " +
                       runText(*configRecord) + ", che il database dei pazienti " +
                       patients.databaseName() +
                       " non registra: non è il database dei pazienti su cui la conversione era "
                       "cominciata (per esempio è stato ripristinato da una copia fatta prima). "
                       "Aprire insieme i due database su cui la conversione era cominciata per "
                       "completarla. La conversione non è stata avviata e nessun codice è stato "
                       "cambiato.");
    }

    // This comes after the journal has been read, because its runId tells the run's own local file
    // from the strays.
    readJournalFolder(state, components);
    return state;
}

}  // namespace renumbering
