#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "database/transaction.h"
#include "renumbering/records/own_tables.h"

namespace db {
class Connection;
}  // namespace db

namespace renumbering {

// The table as it is created.
std::string runTableSql();

// Creates the run table and the finished runs' table where they are missing, in the
// given transaction, which the caller commits.
void createOwnTablesIfMissing(db::Connection& connection, db::Transaction& transaction);

// How far a run has got, as its record says.
enum class RunStage : char {
    // Recorded, nothing changed yet: a run that stopped here is set aside.
    Preparing = 'P',
    // The journal is committed: patients and appointments may have changed since.
    Working = 'W',
    // "Finito!" was shown: only the records are left to remove.
    Finished = 'F',
};

// One database's record of a run. The patients database keeps the journal too,
// with its SHA-256; the configuration database only names the run.
struct RunRecord {
    std::string runId;
    RunStage stage = RunStage::Preparing;
    std::string startedAt;
    std::string hostName;
    std::string osUser;
    bool updateAppointments = false;
    std::string patientsDatabase;
    std::string configDatabase;
    std::string journal;
    std::string journalSha256;
};

// "il 2026-12-18 10:00:00 sulla postazione HOST (utente USER)", for the operator.
std::string whereAndWhen(const RunRecord& record);

// The record in the database, read in a transaction of its own, with the journal
// when asked; nothing when the table or the row is missing. `role` names the
// database in messages ("dei pazienti"). Throws RunRefused when the user may not read
// the table, the database error otherwise.
std::optional<RunRecord> readRunRecord(db::Connection& connection, const std::string& role,
                                       bool withJournal);

// The record of the run at work in one database, locked for as long as this object
// holds it: a transaction of its own has updated the row and not ended, so another
// run's lock fails at once, and the server lets go when this attachment dies. Also
// what writes and removes the record, in that transaction.
//
// Lifetime: the connection must outlive it.
class RunRecordLock {
public:
    RunRecordLock(db::Connection& connection, std::string role);
    // Lets go of the lock; never throws.
    ~RunRecordLock();
    RunRecordLock(const RunRecordLock&) = delete;
    RunRecordLock& operator=(const RunRecordLock&) = delete;

    // Locks the record of that run. Throws RunRefused, naming where and when it
    // began, when another attachment holds it: that run is at work now.
    void lock(const RunRecord& record);
    // Creates the table when missing, removes the records left there (a run set
    // aside or finished), writes this one with the journal that `journal` hands to
    // its sink (none when empty), commits and locks it. Returns the journal's
    // SHA-256, "" without one. Throws RunRefused naming the right the user lacks.
    using JournalSource = std::function<void(const std::function<void(std::string_view)>& sink)>;
    std::string record(const RunRecord& record, const JournalSource& journal = {});
    // What is written in the record's transaction and committed with it.
    using Alongside = std::function<void(db::Connection&, db::Transaction&)>;
    // The record's stage, committed; the record stays locked.
    void setStage(RunStage stage, const Alongside& alongside = {});
    // Removes the record, committed; the lock ends with it.
    void remove(const Alongside& alongside = {});
    // Lets go of the lock.
    void release() noexcept;

private:
    void holdRow();

    db::Connection& connection_;
    db::Transaction transaction_;
    std::string role_;
    // The record's identity: the journal is written once and not kept here.
    std::string runId_;
};

}  // namespace renumbering
