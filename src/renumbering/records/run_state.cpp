#include "renumbering/records/run_state.h"

#include "database/connection.h"
#include "database/data_set.h"
#include "platform/local_encoding.h"
#include "platform/private_files.h"
#include "platform/sha256.h"
#include "renumbering/records/own_table_columns.h"
#include "texts/operator_texts.h"
#include "texts/table_texts.h"

namespace renumbering {

namespace {

namespace fs = std::filesystem;

template <typename Error>
void refuse(RunState& state, const std::string& message) {
    state.refusals.push_back(std::make_exception_ptr(Error(message)));
}

// A record not finished may belong to a run at work: only its lock tells.
bool lockRecord(RunState& state, std::unique_ptr<RunRecordLock>& slot, db::Connection& connection,
                const char* role, const RunRecord& record, bool hold) {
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
    return texts::unfinishedRun(whereAndWhen(record));
}

void readJournalOf(RunState& state, const RunComponents& components) {
    RunRecord& patients = *state.patientsRecord;
    const std::string patientsName = components.patients.connection().databaseName();
    const std::string where = texts::inPatientsDatabase(patientsName);
    if (platform::sha256Hex(patients.journal) != patients.journalSha256) {
        refuse<JournalError>(state, texts::journalAltered(where));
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
    if (state.journal->runId != patients.runId) {
        state.journal.reset();
        refuse<JournalError>(state, texts::journalOfAnotherRun(where));
        return;
    }
    const RunRecord* config = state.configRecord ? &*state.configRecord : nullptr;
    if (state.journal->updateAppointments &&
        (config == nullptr || config->runId != patients.runId)) {
        refuse<RunRefused>(
            state, texts::configDatabaseDiffers(patientsName, runText(patients),
                                                components.configConnection.databaseName(),
                                                config == nullptr ? "" : whereAndWhen(*config)));
        state.journal.reset();
    }
}

// What differs in the program's own tables of one database, one text a table, each
// line ended.
std::string ownTablesText(db::Connection& connection, const char* role) {
    std::string text;
    for (const OwnTableDifference& table : ownTableDifferences(connection)) {
        std::string differences;
        for (const std::string& difference : table.differences) {
            differences += (differences.empty() ? "" : "; ") + difference;
        }
        text += texts::ownTableDiffers(table.table, role, connection.databaseName(), differences) +
                "\r\n";
    }
    return text;
}

}  // namespace

std::string RunState::questionLines() const {
    std::string lines;
    if (journal) {
        lines += texts::resumeLines(whereAndWhen(*patientsRecord));
    }
    for (const std::filesystem::path& file : strayJournals) {
        lines += texts::strayJournalLine(platform::localText(file));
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
    if (fs::exists(fs::symlink_status(components.journalFolder, missing))) {
        try {
            platform::requirePrivateFolder(components.journalFolder);
        } catch (const std::system_error& error) {
            refuse<JournalError>(state,
                                 texts::journalFolderNotPrivate(
                                     platform::localText(components.journalFolder), error.what(),
                                     platform::ownerOnlyFolderHint(components.journalFolder)));
            return;
        }
    }
    const std::string runId = state.journal ? state.journal->runId : std::string();
    for (const LocalJournal& local : findJournals(
             components.journalFolder, {patients.databaseName(), patients.creationStamp()})) {
        if (local.runId.empty() || local.runId != runId) {
            state.strayJournals.push_back(local.file);
        }
    }
}

// A pair whose two databases do not carry the same finished runs was put back in
// part from a backup or a copy: any run would give appointments to other patients.
void compareFinishedRuns(RunState& state, const RunComponents& components) {
    std::vector<std::string> runsAtWork;
    for (const std::optional<RunRecord>* record : {&state.patientsRecord, &state.configRecord}) {
        if (record->has_value()) {
            runsAtWork.push_back((*record)->runId);
        }
    }
    try {
        const PairFinishedRuns finished = readPairFinishedRuns(components);
        state.unmatchedRuns = unmatchedRuns(finished.patients, finished.config, runsAtWork);
    } catch (const RunRefused&) {
        state.refusals.push_back(std::current_exception());
        return;
    }
    if (!state.unmatchedRuns.empty()) {
        refuse<PairDiffers>(state, pairDiffersText(state.unmatchedRuns.front(), components));
    }
}

}  // namespace

RunState readRunState(const RunComponents& components, bool updateAppointments, bool holdLocks) {
    RunState state;
    db::Connection& patients = components.patients.connection();
    db::Connection& config = components.configConnection;
    if (!patients.connected()) {
        return state;
    }
    // The program's own tables, made by another program or changed by hand, would fail
    // the run only once it has changed codes, and every run after it; all that differs
    // in both databases is named at once.
    std::string tables = ownTablesText(patients, texts::kPatientsRole);
    if (config.connected()) {
        tables += ownTablesText(config, texts::kConfigRole);
    }
    if (!tables.empty()) {
        tables.erase(tables.size() - 2);
        refuse<RunRefused>(state, texts::ownTablesRefusal(tables));
        return state;
    }
    try {
        state.patientsRecord = readRunRecord(patients, texts::kPatientsRole, true);
        if (config.connected()) {
            state.configRecord = readRunRecord(config, texts::kConfigRole, false);
        }
    } catch (const RunRefused&) {
        state.refusals.push_back(std::current_exception());
        return state;
    }
    const RunRecord* patientsRecord = state.patientsRecord ? &*state.patientsRecord : nullptr;
    const RunRecord* configRecord = state.configRecord ? &*state.configRecord : nullptr;
    if (patientsRecord != nullptr && patientsRecord->stage != RunStage::Finished &&
        !lockRecord(state, state.patientsLock, patients, texts::kPatientsRole, *patientsRecord,
                    holdLocks)) {
        return state;
    }
    // Only the record of this pair's own run is held; another is only tried.
    const bool sameRun = patientsRecord != nullptr && configRecord != nullptr &&
                         configRecord->runId == patientsRecord->runId;
    if (configRecord != nullptr && configRecord->stage != RunStage::Finished &&
        !lockRecord(state, state.configLock, config, texts::kConfigRole, *configRecord,
                    holdLocks && sameRun)) {
        return state;
    }

    if (patientsRecord != nullptr && patientsRecord->stage == RunStage::Working) {
        readJournalOf(state, components);
    } else if (updateAppointments && configRecord != nullptr &&
               configRecord->stage == RunStage::Working &&
               (patientsRecord == nullptr || patientsRecord->runId != configRecord->runId)) {
        refuse<RunRefused>(
            state, texts::patientsDatabaseDiffers(config.databaseName(), runText(*configRecord),
                                                  patients.databaseName()));
    }

    if (config.connected()) {
        compareFinishedRuns(state, components);
    }
    readJournalFolder(state, components);
    return state;
}

}  // namespace renumbering
