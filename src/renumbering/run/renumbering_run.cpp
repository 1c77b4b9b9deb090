#include "renumbering/run/renumbering_run.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "database/connection.h"
#include "database/data_set.h"
#include "database/database_error.h"
#include "database/sql_names.h"
#include "database/sql_statement.h"
#include "database/transaction.h"
#include "renumbering/planning/appointment_statements.h"
#include "renumbering/planning/change_probe.h"
#include "renumbering/planning/run_plan.h"
#include "renumbering/planning/run_steps.h"
#include "renumbering/planning/table_reservation.h"
#include "renumbering/planning/waiting_writes.h"
#include "renumbering/records/appointment_ownership.h"
#include "renumbering/records/conversion_marker.h"
#include "renumbering/records/finished_runs.h"
#include "renumbering/records/run_report.h"
#include "renumbering/records/run_state.h"
#include "renumbering/records/undo_data.h"
#include "renumbering/records/undo_file_writer.h"
#include "renumbering/undo/undo_file_rows.h"
#include "renumbering/undo/undo_plan.h"
#include "renumbering/vocabulary/hex_text.h"
#include "texts/operator_texts.h"
#include "texts/table_texts.h"
#include "texts/undo_texts.h"

namespace renumbering {

namespace {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr const char* kBadgeField = "BADGE";
constexpr const char* kIdField = "CODICE_CLIENTE";

std::string recordText(const JournalPatient& patient) {
    return texts::patientText(patient.id, patient.original, patient.newCode);
}

// What the operator can do next. Without the rights to write, or where a trigger or
// a constraint of the table refuses the change, running again cannot help;
// everything else (a held row, a lost server, a full disk) can pass.
std::string nextStep(const std::exception& error, texts::Front front,
                     const std::string& table = {}) {
    const auto* database = dynamic_cast<const db::DatabaseError*>(&error);
    if (database != nullptr && database->hasStatusCode(isc_no_priv)) {
        return texts::noWriteRight(front);
    }
    if (database != nullptr && !table.empty() && isRefusedByRule(*database)) {
        return texts::refusedChangeNextStep(table);
    }
    return texts::runAgain(front);
}

// The rows a step claims in the table at position t of the journal's table order.
std::size_t rowsClaimed(const RunPlan& plan, const RunStep& step, std::size_t t) {
    const std::size_t keyLength = plan.ownership->rows(plan.journal.tableOrder[t])->keyLength;
    return keyLength == 0 ? 0 : step.keysPerTable[t].size() / keyLength;
}

// The register reads each patient only as the walk comes to it: a failure there stops
// the run before that patient, every earlier one done and committed.
void nextPatient(db::DataSet& patients, texts::Front front) {
    const std::string previous = patients.fieldAsText(kIdField);
    try {
        patients.next();
    } catch (const std::exception& error) {
        throw RunStopped(texts::patientNotRead(previous, nextStep(error, front), error.what()));
    }
}

}  // namespace

RenumberingRun::RenumberingRun(RunComponents components, RunInteraction& interaction)
    : components_(std::move(components)), interaction_(interaction) {}

RenumberingRun::RenumberingRun(RunComponents components, RunInteraction& interaction,
                               const UndoData& undo)
    : components_(std::move(components)), interaction_(interaction), undo_(&undo) {}

RenumberingRun::~RenumberingRun() = default;

void RenumberingRun::execute() {
    try {
        executeSteps();
    } catch (...) {
        rethrowForTheOperator();
    }
}

void RenumberingRun::rethrowForTheOperator() const {
    const texts::Front front = interaction_.front();
    // Anything but the databases' and the system's errors comes from the interaction
    // (a box that failed, a silent abort) and passes as it is.
    try {
        throw;
    } catch (const RunStopped&) {
        throw;
    } catch (const RunRefused&) {
        // Refusals name their cause and say that nothing was changed.
        throw;
    } catch (const db::DatabaseError& error) {
        if (reached_ == Reached::NothingChanged) {
            throw error.withMessage(texts::notStartedBecause(front, error.what()));
        }
        throwStopped(error);
    } catch (const JournalError& error) {
        // Its words say that nothing was changed, when nothing was.
        if (reached_ == Reached::NothingChanged) {
            throw;
        }
        throwStopped(error);
    } catch (const std::system_error& error) {
        if (reached_ == Reached::NothingChanged) {
            throw RunRefused(texts::notStartedBecause(front, error.what()));
        }
        throwStopped(error);
    }
}

void RenumberingRun::throwStopped(const std::exception& error) const {
    const texts::Front front = interaction_.front();
    if (reached_ == Reached::AllConverted) {
        throw RunStopped(texts::stoppedAtTheEnd(front, error.what()));
    }
    throw RunStopped(texts::stoppedPartWay(front, recordsDone_, recordsTotal_, error.what()));
}

void RenumberingRun::executeSteps() {
    // An undo carries the appointments back as far as its conversion carried them.
    const bool appointments =
        undo_ != nullptr ? undo_->journal.updateAppointments : interaction_.updateAppointments();
    // Nothing is changed before the question: answering No leaves the databases as
    // they were. A run at work elsewhere, or a pair whose two databases do not carry
    // the same run, is refused at once. What could not be read is left out of the
    // question and met again after Yes, where it stops the run.
    std::optional<RunState> state = stateForQuestion(appointments);
    if (!interaction_.confirm(questionText(state, appointments))) {
        return;
    }
    if (!state) {
        state = readRunState(components_, appointments, true);
        if (!state->refusals.empty()) {
            std::rethrow_exception(state->refusals.front());
        }
    }
    // An interrupted run is part-way already: whatever stops this one leaves it so.
    if (state->journal) {
        reached_ = Reached::Converting;
        interaction_.atWork();
    }
    std::vector<WaitingWrite> endedWrites;
    if (workWhileMarked(*state, appointments, endedWrites)) {
        interaction_.showEnd(endText(endedWrites));
    }
}

bool RenumberingRun::workWhileMarked(RunState& state, bool appointments,
                                     std::vector<WaitingWrite>& endedWrites) {
    std::vector<std::string> reserved;
    if (appointments) {
        const std::vector<std::string>& listed =
            undo_ != nullptr ? undo_->journal.tableOrder : components_.tables.names();
        reserved = TableReservation::existingTables(
            components_, state.journal ? state.journal->tableOrder : listed);
    }
    // Marked before the reservation: another run refused by it, or by the lock, can
    // tell that a conversion holds them, and since when.
    const ConversionMark patientsMark(components_.patients.connection(),
                                      components_.patients.transaction());
    const ConversionMark configMark(components_.configConnection, components_.configTransaction);
    TableReservation reservation(components_, reserved);
    const bool finished = workReserved(state, appointments, reservation);
    if (finished && changed_) {
        // A last look just before letting go, so that the window in which a write
        // could still slip through is as short as it can be.
        reservation.endWaitingWrites(interaction_);
        reservation.release();
        unwatchedSeconds_ = reservation.unwatchedSeconds();
    } else if (!finished && changed_) {
        endWaitingWritesAtStop(reservation);
    }
    endedWrites = reservation.endedWrites();
    return finished;
}

void RenumberingRun::endWaitingWritesAtStop(TableReservation& reservation) {
    // Stopped on request after a record: a write waiting now would land before the
    // next run completes this one, with a code from before it. A stop asks for no
    // wait, so a write the user may not end is left as it is.
    try {
        reservation.endWaitingWrites(interaction_);
    } catch (const std::exception&) {
    }
    std::vector<std::string> writes;
    for (const WaitingWrite& write : reservation.endedWrites()) {
        writes.push_back(describeWaitingWrite(write));
    }
    if (!writes.empty()) {
        interaction_.showPreparation(texts::endedWaitingWrites(writes));
    }
}

std::string RenumberingRun::endText(const std::vector<WaitingWrite>& endedWrites) {
    if (endedWrites.empty()) {
        return texts::kEndText;
    }
    std::vector<std::string> writes;
    std::vector<ReportNote> notes;
    for (const WaitingWrite& write : endedWrites) {
        writes.push_back(describeWaitingWrite(write));
        notes.push_back({texts::kEndedWriteLabel, writes.back()});
    }
    // Every code is converted by now: a report that cannot take the lines only
    // loses them there, and the end message still names each write.
    if (reportPath_) {
        try {
            addToRunReport(*reportPath_, notes);
        } catch (const JournalError&) {
        }
    }
    return std::string(texts::kEndText) + "\r\n\r\n" + texts::endedWaitingWrites(writes);
}

std::string RenumberingRun::questionText(const std::optional<RunState>& state,
                                         bool appointments) const {
    std::string question =
        undo_ == nullptr ? std::string(texts::kConfirmText) : undoQuestion(*undo_);
    question += state ? state->questionLines() : std::string();
    if (const std::string warning = otherAttachmentsLine(components_, appointments);
        !warning.empty()) {
        question += "\n" + warning;
    }
    return question;
}

void RenumberingRun::refuseUndoBeforeTheQuestion() const {
    try {
        refuseUndoOfThePair(components_, *undo_);
    } catch (const RunRefused&) {
        throw;
    } catch (const std::exception&) {
        // What could not be read is met again after the answer, which reports it.
    }
}

std::optional<RunState> RenumberingRun::stateForQuestion(bool appointments) {
    std::optional<RunState> state;
    try {
        state = readRunState(components_, appointments, true);
    } catch (const std::exception&) {
        return std::nullopt;  // read again after the answer, which reports it
    }
    if (!state->refusals.empty()) {
        std::rethrow_exception(state->refusals.front());
    }
    // An undo done already, or of another pair, is not asked about first.
    if (undo_ != nullptr) {
        refuseUndoBeforeTheQuestion();
    }
    return state;
}

bool RenumberingRun::workReserved(RunState& state, bool appointments,
                                  TableReservation& reservation) {
    const Preparation prepare = [this](const std::string& text) {
        interaction_.showPreparation(text);
    };
    // A conversion's undo file is written as the snapshot's rows are read.
    undoFile_ = std::make_unique<UndoFileWriter>(components_.journalFolder);
    // Its temporary file goes with the run unless renamed: the next run, which
    // completes a stopped one, writes its own.
    struct DropUndoFile {
        std::unique_ptr<UndoFileWriter>& file;
        ~DropUndoFile() { file.reset(); }
    } dropUndoFile{undoFile_};
    undoSha256_.clear();
    completionTallies_.clear();
    SnapshotUndoRows undoRows(components_, *undoFile_);
    RunPlan plan = undo_ != nullptr ? planUndo(components_, *undo_, state, prepare)
                                    : planRun(components_, appointments, state, prepare, &undoRows);
    plan.requireUsable();
    if (plan.nothingToDo) {
        return true;
    }
    reportNotes_ = interaction_.beforeFirstChange();
    // The report goes there at the end, also of a run another workstation began.
    prepareJournalFolder(components_.journalFolder);
    {
        const Clock::time_point start = Clock::now();
        prepareEnd(plan);
        journalSeconds_ += secondsSince(start);
    }
    if (!plan.resumed) {
        const Clock::time_point start = Clock::now();
        interaction_.showPreparation(texts::kWritingJournal);
        recordRun(plan, state);
        journalSeconds_ += secondsSince(start);
    }
    std::vector<TableTally> tallies;
    for (const std::string& table : plan.journal.tableOrder) {
        tallies.push_back({table, 0, 0, {}});
    }
    changed_ = true;
    if (!walk(plan, tallies)) {
        return false;
    }
    reached_ = Reached::AllConverted;
    finish(plan, state, tallies, reservation);
    return true;
}

bool RenumberingRun::walk(const RunPlan& plan, std::vector<TableTally>& tallies) {
    db::DataSet& patients = components_.patients;
    patients.first();
    for (const RunStep& step : plan.steps) {
        const JournalPatient& patient = *step.patient;
        // Patients added since the run began keep their codes.
        while (!patients.eof() && std::binary_search(plan.added.begin(), plan.added.end(),
                                                     patients.fieldAsText(kIdField))) {
            nextPatient(patients, interaction_.front());
        }
        const bool inRegister = !patients.eof() && patients.fieldAsText(kIdField) == patient.id;
        if (inRegister && step.writePatient) {
            writePatient(patient);
        }
        if (step.carryAppointments) {
            updateAppointments(plan, step);
            for (std::size_t t = 0; t < tallies.size(); ++t) {
                tallies[t].carried += rowsClaimed(plan, step, t);
            }
        }
        if (step.writePatient || step.carryAppointments) {
            interaction_.showProgress(
                (undo_ != nullptr ? texts::kUndoProgressPrefix : texts::kProgressPrefix) +
                patient.newCode);
        }
        recordsDone_ = step.index + 1;
        recordsTotal_ = plan.steps.size();
        interaction_.showCount(step.index + 1, plan.steps.size());
        if (interaction_.stopRequested()) {
            return false;
        }
        if (inRegister) {
            nextPatient(patients, interaction_.front());
        }
    }
    return true;
}

void RenumberingRun::prepareEnd(const RunPlan& plan) {
    const bool conversion = plan.journal.undoes.empty();
    if (!plan.resumed) {
        if (conversion) {
            if (!undoFile_->begun()) {
                undoFile_->begin(plan.journal, plan.ownership ? plan.ownership->tables()
                                                              : AppointmentOwnership::Tables{});
            }
            interaction_.showPreparation(texts::kWritingUndoFile);
            undoSha256_ = undoFile_->finish();
        }
        return;
    }
    // A completion whose report and undo file were written before it stopped has
    // nothing more to count or write.
    reportPath_ = findRunReport(components_.journalFolder, plan.journal.runId);
    std::error_code missing;
    if (reportPath_ && fs::exists(fs::symlink_status(undoDataFile(*reportPath_), missing))) {
        return;
    }
    // Rows moved before an interruption are counted from the tables as they stand, in
    // the same pass that finds the undo's rows by their primary keys; in one
    // uninterrupted run nobody else could write them, and each claimed row is carried.
    interaction_.showPreparation(texts::kCountingMovedRows);
    completionTallies_ =
        readCompletionRows(components_, plan, conversion ? undoFile_.get() : nullptr);
    if (conversion) {
        undoSha256_ = undoFile_->finish();
    }
}

void RenumberingRun::finish(const RunPlan& plan, RunState& state, std::vector<TableTally> tallies,
                            TableReservation& reservation) {
    const Clock::time_point start = Clock::now();
    // A run that stopped after its report was written has one already.
    if (plan.resumed) {
        tallies = completionTallies_;
    }
    if (!reportPath_) {
        reportPath_ = writeRunReport(plan.journal, tallies, plan.added, components_.journalFolder,
                                     reportNotes_);
    }
    // Known before the finished rows are written: they keep it.
    const std::string undoSha256 = writeUndoData(plan);
    // While the run is still recorded at work: a write that must be waited for, and a
    // stop meanwhile, leave a run that the next one completes.
    interaction_.showPreparation(texts::kEndingWaitingWrites);
    reservation.endWaitingWrites(interaction_);
    finishRecords(state, plan.journal, undoSha256);
    removeLocalCopies(plan.journal.runId, plan.journalFile);
    journalSeconds_ += secondsSince(start);
}

void RenumberingRun::recordRun(RunPlan& plan, RunState& state) {
    const RunJournal& journal = plan.journal;
    RunRecord record;
    record.runId = journal.runId;
    record.stage = RunStage::Preparing;
    record.startedAt = journal.startedAt;
    record.hostName = journal.hostName;
    record.osUser = journal.osUser;
    record.updateAppointments = journal.updateAppointments;
    record.patientsDatabase = journal.patientsDatabase.name;
    record.configDatabase = journal.configDatabase.name;
    // The local copies of a run set aside, or of one that finished but for its records,
    // are of no more use.
    for (const std::optional<RunRecord>* left : {&state.patientsRecord, &state.configRecord}) {
        if (left->has_value() && (*left)->stage != RunStage::Working) {
            removeLocalCopies((*left)->runId, std::nullopt);
        }
    }
    if (!state.patientsLock) {
        state.patientsLock = std::make_unique<RunRecordLock>(components_.patients.connection(),
                                                             texts::kPatientsRole);
    }
    // Both records are there before the patients database says the run is at work: a
    // run that stops before that has changed nothing and is set aside.
    static const AppointmentOwnership::Tables kNoTables;
    const AppointmentOwnership::Tables& snapshot =
        plan.ownership ? plan.ownership->tables() : kNoTables;
    const std::string sha256 = state.patientsLock->record(
        record, [&](const TextSink& sink) { emitJournal(journal, snapshot, sink); });
    if (journal.updateAppointments) {
        if (!state.configLock) {
            state.configLock =
                std::make_unique<RunRecordLock>(components_.configConnection, texts::kConfigRole);
        }
        state.configLock->record(record);
    }
    // The local copy is made once the run is recorded, so that a copy is never left of
    // a run that no database holds.
    plan.journalFile = writeJournal(journal, snapshot, sha256, components_.journalFolder);
    // The patients database says first that the run is at work: a configuration
    // database that says so too always belongs to a run the patients database holds.
    state.patientsLock->setStage(RunStage::Working);
    // From here the next run completes this one rather than setting it aside.
    if (reached_ == Reached::NothingChanged) {
        reached_ = Reached::Converting;
        interaction_.atWork();
    }
    if (state.configLock && journal.updateAppointments) {
        state.configLock->setStage(RunStage::Working);
    }
}

std::string RenumberingRun::writeUndoData(const RunPlan& plan) {
    // A conversion keeps, beside its report, what its undo needs; written once, also
    // when a run that stopped after it is completed.
    if (!plan.journal.undoes.empty() || !reportPath_) {
        return {};
    }
    const fs::path file = undoDataFile(*reportPath_);
    std::error_code missing;
    if (fs::exists(fs::symlink_status(file, missing))) {
        return undoDataFileSha256(file);
    }
    undoFile_->rename(file);
    return undoSha256_;
}

void RenumberingRun::finishRecords(RunState& state, const RunJournal& journal,
                                   const std::string& undoSha256) {
    // Each database keeps a row of the finished run, committed with the end of its
    // record: what an undo is checked against, its file included, and what tells a
    // pair whose databases do not carry the same runs. The configuration database's
    // row comes first, so the patients database's says whether its pair keeps one too.
    FinishedRun finished{journal.runId,  journal.undoes, journal.startedAt, journal.hostName,
                         journal.osUser, true,           undoSha256};
    bool configKeepsIt = false;
    const RunRecordLock::Alongside addFinished =
        [&finished, &configKeepsIt](db::Connection& connection, db::Transaction& transaction) {
            configKeepsIt = addFinishedRun(connection, transaction, finished);
        };
    // The configuration database says first that the run is over, so that a crash
    // between the removals leaves a record that a later run sets aside, never a pair
    // whose databases disagree about a run at work.
    if (state.configLock) {
        state.configLock->setStage(RunStage::Finished, addFinished);
    }
    finished.inBothDatabases = configKeepsIt;
    state.patientsLock->remove(
        [&finished](db::Connection& connection, db::Transaction& transaction) {
            addFinishedRun(connection, transaction, finished);
        });
    if (state.configLock) {
        state.configLock->remove();
    }
}

void RenumberingRun::removeLocalCopies(const std::string& runId,
                                       const std::optional<fs::path>& written) {
    std::error_code ignored;
    if (written) {
        fs::remove(*written, ignored);
    }
    db::Connection& connection = components_.patients.connection();
    for (const LocalJournal& local : findJournals(
             components_.journalFolder, {connection.databaseName(), connection.creationStamp()})) {
        if (!runId.empty() && local.runId == runId) {
            fs::remove(local.file, ignored);
        }
    }
}

void RenumberingRun::writePatient(const JournalPatient& patient) {
    db::DataSet& patients = components_.patients;
    try {
        // What is posted is the row as it is now, under a lock until the commit, so
        // that another workstation's committed change is never written back over.
        if (!patients.refreshCurrentRow(true)) {
            return;  // gone meanwhile: the number counts as used
        }
        patients.edit();
        if (patient.newNull) {
            patients.setFieldValue(kBadgeField, db::SqlValue::null());
        } else {
            patients.setFieldText(kBadgeField, patient.newCode);
        }
        patients.post();
    } catch (const std::exception& error) {
        undoUncommitted();
        throw RunStopped(texts::patientNotWritten(
            recordText(patient), nextStep(error, interaction_.front()), error.what()));
    }
}

void RenumberingRun::updateAppointments(const RunPlan& plan, const RunStep& step) {
    if (!statements_) {
        statements_ = std::make_unique<AppointmentStatements>(components_.configConnection,
                                                              components_.configTransaction);
    }
    const JournalPatient& patient = *step.patient;
    const std::vector<std::string>& tables = plan.journal.tableOrder;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const std::string& table = tables[t];
        try {
            statements_->update(table, plan.ownership->rows(table)->keyLength, step.keysPerTable[t],
                                patient.original, patient.newCode);
            components_.configTransaction.commitRetaining();
        } catch (const db::DatabaseError& error) {
            // A table dropped since the run began is passed over, as one that never was.
            if (error.hasStatusCode(isc_dsql_relation_err) ||
                error.hasStatusCode(isc_dsql_field_err)) {
                continue;
            }
            undoUncommitted();
            const std::vector<std::string> kept(tables.begin() + static_cast<std::ptrdiff_t>(t),
                                                tables.end());
            throw AppointmentUpdateError(texts::appointmentsNotUpdated(
                table, patient.original, patient.newCode, patient.id,
                texts::joined(kept, kept.size()), nextStep(error, interaction_.front(), table),
                error.what()));
        }
    }
}

void RenumberingRun::undoUncommitted() noexcept {
    // Only the failing record's work is uncommitted; undoing it keeps a later full
    // commit (at disconnect or close) from making half of it permanent.
    for (db::Transaction* transaction :
         {&components_.patients.transaction(), &components_.configTransaction}) {
        if (transaction->active()) {
            try {
                transaction->rollbackRetaining();
            } catch (...) {
                // The connection may be gone; then so is the uncommitted work.
            }
        }
    }
}

}  // namespace renumbering
