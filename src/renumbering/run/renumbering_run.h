#pragma once

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "renumbering/records/run_journal.h"
#include "renumbering/settings/appointment_tables.h"
#include "renumbering/vocabulary/run_interaction.h"
#include "renumbering/vocabulary/run_vocabulary.h"
#include "texts/operator_texts.h"

namespace db {
class Connection;
class DatabaseError;
class DataSet;
class Transaction;
}  // namespace db

namespace renumbering {

class AppointmentStatements;
class TableReservation;
struct RunPlan;
struct RunState;
struct UndoData;
class UndoFileWriter;
struct WaitingWrite;

// The renumbering run: every patient of the register, in register order, gets the
// next personal code 1, 2, 3...; with the appointment update on, the rows that held
// each patient's old code when the run began get its new code, one statement and
// one commit with retaining per table and record.
//
// Before the first change the run writes a journal (every patient's original and
// new code, and which appointment rows belonged to whom). A run of the same
// databases that finds one finishes the interrupted run from it, so that no
// appointment goes to another patient however often a run is cut short. At the end
// the journal becomes a report of old and new codes.
class RenumberingRun {
public:
    RenumberingRun(RunComponents components, RunInteraction& interaction);
    // The undo of a finished conversion, from the data its report keeps: a run like
    // the conversion (question, journal, lock, reservation, completion, report) whose
    // steps give each patient and its appointments back the old code. `undo` must
    // outlive the run.
    RenumberingRun(RunComponents components, RunInteraction& interaction, const UndoData& undo);
    ~RenumberingRun();

    // The whole run, from the confirmation to the end message.
    //
    //
    // What it throws, and what that leaves behind. Each message says what happened
    // and what to do, in the words of the interaction's front, the engine's text
    // after the program's own:
    // - before the first change: RunRefused (the run cannot be done without damage,
    //   or something failed: a lost server, a full volume), JournalError (a journal,
    //   or its folder, that cannot be used or written) or db::DatabaseError (codes
    //   kept). Each says that nothing was changed; a run recorded but not yet at work
    //   is set aside by the next run.
    // - from the moment the patients database says the run is at work (at once when
    //   completing an interrupted run): RunStopped, whatever the cause, saying that
    //   running again completes it (AppointmentUpdateError when the appointments of
    //   a table could not be carried). The patients before the stop have their new
    //   codes and their appointments; the next run on the pair, anywhere, completes
    //   the rest, or, after the last record, writes the report and ends the run's
    //   records.
    // What the interaction itself throws passes as it is. A stop on request returns
    // after the current record, without the end message, leaving what a RunStopped
    // leaves.
    void execute();

    // The report written by a finished run.
    const std::optional<std::filesystem::path>& reportPath() const { return reportPath_; }
    // Time spent on the journal and the report (writing, reading, counting), so
    // that their cost can be told from the rest.
    double journalSeconds() const { return journalSeconds_; }
    // Seconds between the last look for other workstations' waiting writes and the
    // end of the reservation, when the run got that far.
    std::optional<double> unwatchedSeconds() const { return unwatchedSeconds_; }

private:
    // How far the run got: what a failure leaves behind, and what the operator does.
    enum class Reached { NothingChanged, Converting, AllConverted };

    // execute() but for its errors' words.
    void executeSteps();
    // The error in flight, with what it left behind and what to do next.
    [[noreturn]] void rethrowForTheOperator() const;
    [[noreturn]] void throwStopped(const std::exception& error) const;
    // The marks, the reservation and the run within them, then the end of the writes
    // that wait on it; the writes ended go to endedWrites. False when it stopped on
    // request.
    bool workWhileMarked(RunState& state, bool appointments,
                         std::vector<WaitingWrite>& endedWrites);
    // The run from its plan to its end, while the tables are reserved. False when it
    // stopped on request.
    bool workReserved(RunState& state, bool appointments, TableReservation& reservation);
    // The state for the question's lines, or nothing when it could not be read;
    // throws the refusals that need no answer (a run at work, a pair that differs, an
    // undo done already).
    std::optional<RunState> stateForQuestion(bool appointments);
    // The question with its lines: the run completed, the other attachments.
    std::string questionText(const std::optional<RunState>& state, bool appointments) const;
    // An undo's refusals that need no answer, thrown before the question.
    void refuseUndoBeforeTheQuestion() const;
    // The loop over the plan's steps; false when it stopped on request.
    bool walk(const RunPlan& plan, std::vector<struct TableTally>& tallies);
    // The report and the end of the run's records.
    void finish(const RunPlan& plan, RunState& state, std::vector<struct TableTally> tallies,
                TableReservation& reservation);
    // "Finito!", with the writes of other workstations that were ended, which also go
    // into the report.
    std::string endText(const std::vector<WaitingWrite>& endedWrites);
    void endWaitingWritesAtStop(TableReservation& reservation);
    void recordRun(RunPlan& plan, RunState& state);
    void finishRecords(RunState& state, const RunJournal& journal, const std::string& undoSha256);
    // Before the first change: the undo file's rows known, the file written whole under
    // its temporary name (a conversion's), and a completion's tallies counted.
    void prepareEnd(const RunPlan& plan);
    // The undo file under its name beside the report; its SHA-256, "" for an undo,
    // which has none.
    std::string writeUndoData(const RunPlan& plan);
    void removeLocalCopies(const std::string& runId,
                           const std::optional<std::filesystem::path>& written);
    void writePatient(const JournalPatient& patient);
    void updateAppointments(const RunPlan& plan, const struct RunStep& step);
    void undoUncommitted() noexcept;

    RunComponents components_;
    RunInteraction& interaction_;
    const UndoData* undo_ = nullptr;
    std::unique_ptr<AppointmentStatements> statements_;
    std::optional<std::filesystem::path> reportPath_;
    std::vector<ReportNote> reportNotes_;
    // A conversion's undo file, begun by the planning's snapshot, and its digest.
    std::unique_ptr<UndoFileWriter> undoFile_;
    std::string undoSha256_;
    // What a completion's appointment rows end with, counted before its first change.
    std::vector<struct TableTally> completionTallies_;
    double journalSeconds_ = 0;
    Reached reached_ = Reached::NothingChanged;
    std::size_t recordsDone_ = 0;
    std::size_t recordsTotal_ = 0;
    // Whether the walk over the records began.
    bool changed_ = false;
    std::optional<double> unwatchedSeconds_;
};

}  // namespace renumbering
