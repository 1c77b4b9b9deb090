/*
 * Reads the finished runs of both databases, finds those that one side keeps and the other lacks,
 * and words the refusal for one of them. Runs are matched by runId alone. The two directions
 * follow different rules: a patients row counts only if it says that both databases keep the run,
 * a configuration row whenever the patients side can be compared. The comparison works on the
 * sides already read and touches no database.
 */
#include "renumbering/records/pair_comparison.h"

#include <algorithm>

#include "database/connection.h"
#include "database/data_set.h"
#include "database/database_error.h"
#include "texts/operator_texts.h"
#include "texts/pair_texts.h"

namespace renumbering {

namespace {

bool holds(const FinishedSide& side, const std::string& runId) {
    return std::any_of(side.runs.begin(), side.runs.end(),
                       [&](const FinishedRun& run) { return run.runId == runId; });
}

bool atWork(const std::vector<std::string>& runsAtWork, const std::string& runId) {
    return std::find(runsAtWork.begin(), runsAtWork.end(), runId) != runsAtWork.end();
}

UnmatchedRun unmatched(UnmatchedRun::Lacking lacking, const FinishedRun& run) {
    // The conversion's id: a run A gives A, and a run B that undoes A gives A as well.
    return {lacking, run, run.undoes.empty() ? run.runId : run.undoes};
}

FinishedSide readSide(db::Connection& connection, const char* role) {
    try {
        return readFinishedSide(connection);
    } catch (const db::DatabaseError& error) {
        // Only a missing privilege becomes a refusal that names the table, role and database.
        if (error.hasStatusCode(isc_no_priv)) {
            throw RunRefused(
                texts::runTableRights(kFinishedTable, role, connection.databaseName()));
        }
        throw;
    }
}

}  // namespace

std::vector<UnmatchedRun> unmatchedRuns(const FinishedSide& patients, const FinishedSide& config,
                                        const std::vector<std::string>& runsAtWork) {
    std::vector<UnmatchedRun> found;
    for (const FinishedRun& run : patients.runs) {
        // The configuration database wrote its row before this one was written, so a
        // row that says so is one the configuration database had.
        if (run.inBothDatabases.value_or(false) && !atWork(runsAtWork, run.runId) &&
            !holds(config, run.runId)) {
            found.push_back(unmatched(UnmatchedRun::Lacking::Config, run));
        }
    }
    // A run that kept a row in the configuration database kept one in the patients
    // database too, where the table could be made: a patients database without either
    // of the program's tables never had a run.
    const bool patientsCompared = patients.finishedTable || !patients.runTable;
    for (const FinishedRun& run : config.runs) {
        // With a run table but no finished table on the patients side, patientsCompared is false
        // and no configuration row is reported. With neither table, each one not at work is.
        if (patientsCompared && !atWork(runsAtWork, run.runId) && !holds(patients, run.runId)) {
            found.push_back(unmatched(UnmatchedRun::Lacking::Patients, run));
        }
    }
    return found;
}

PairFinishedRuns readPairFinishedRuns(const RunComponents& components) {
    // Braces evaluate left to right, so the patients database is read first and its refusal wins
    // when both would fail.
    return {readSide(components.patients.connection(), texts::kPatientsRole),
            readSide(components.configConnection, texts::kConfigRole)};
}

std::string pairDiffersText(const UnmatchedRun& unmatched, const RunComponents& components) {
    const FinishedRun& run = unmatched.run;
    const std::string where = texts::whereAndWhen(run.startedAt, run.hostName, run.osUser);
    const std::string lacked = run.undoes.empty() ? texts::lackedConversion(run.runId, where)
                                                  : texts::lackedUndo(run.undoes, where);
    const std::string patients = components.patients.connection().databaseName();
    const std::string config = components.configConnection.databaseName();
    // The texts name the lacking database first, while the repair command takes patients before
    // configuration in both cases.
    if (unmatched.lacking == UnmatchedRun::Lacking::Config) {
        return texts::configLacksRun(
            lacked, config, patients, unmatched.conversionId,
            texts::repairCommand(texts::kRepairConfigOption, patients, config));
    }
    return texts::patientsLackRun(
        lacked, patients, config, unmatched.conversionId,
        texts::repairCommand(texts::kRepairPatientsOption, patients, config));
}

}  // namespace renumbering
