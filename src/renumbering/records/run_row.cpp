/*
 * Keeps a run's record in a table of the database, and holds an uncommitted update of its row as
 * the sign that the run is at work. RunRecordLock owns the transaction that does this: record()
 * writes a new row and lock() takes an existing one, and one of them must come before setStage()
 * or remove(), which use the identity it stored. Each retaining commit makes the row's changes
 * durable but gives up the hold, so holdRow() follows it. If the run stops, the rollback drops
 * only the hold, and readRunRecord() finds the last committed stage. Refusals by the server that
 * the operator can act on become RunRefused.
 */
#include "renumbering/records/run_row.h"

#include <cstring>
#include <vector>

#include "database/blob.h"
#include "database/connection.h"
#include "database/database_error.h"
#include "database/sql_names.h"
#include "database/sql_statement.h"
#include "platform/sha256.h"
#include "renumbering/records/conversion_marker.h"
#include "renumbering/records/finished_runs.h"
#include "renumbering/vocabulary/run_vocabulary.h"
#include "texts/operator_texts.h"

namespace renumbering {

namespace {

// Firebird's character set number for OCTETS, plain bytes that the server does not convert between
// character sets.
constexpr short kCharsetOctets = 1;
// These two limits match the varchar lengths in runTableSql; a column made longer or shorter there
// needs the same change here.
constexpr std::size_t kNameBytes = 1000;
constexpr std::size_t kShortBytes = 255;

// The order is a contract: recordOf reads these columns by position, 0 to 8, and record() sets its
// parameters in the same order. JOURNAL is added after them by both, as number 9.
constexpr const char* kColumns =
    "RUN_ID, STAGE, STARTED_AT, HOST_NAME, OS_USER, APPOINTMENTS, PATIENTS_DATABASE, "
    "CONFIG_DATABASE, JOURNAL_SHA256";

// Cuts the text to the limit in bytes, because the server refuses a value longer than its column.
// Host, account and database names may be in any encoding, so they are sent as OCTETS and come
// back byte for byte.
db::SqlValue bytesValue(const std::string& text, std::size_t limit) {
    db::SqlValue value = db::SqlValue::text(text.substr(0, limit));
    value.subType = kCharsetOctets;
    return value;
}

std::string tableRightsText(const std::string& role, const std::string& database) {
    return texts::runTableRights(kRunTable, role, database);
}

// The holder's attachment is named when it marked itself: since when it holds, and
// how to end it if its workstation went silent.
std::string busyText(const RunRecord& record, const std::string& role, db::Connection& connection) {
    const std::optional<MarkedConversion> holder = markedConversion(connection);
    return texts::runAtWork(whereAndWhen(record), role,
                            holder ? markedConversionText(*holder, role) : std::string());
}

bool runTableExists(db::Connection& connection, db::Transaction& transaction) {
    return tableExists(connection, transaction, kRunTable);
}

// Reads the current row of a select over kColumns. The journal is loaded only on request, and
// value 9 exists only when the select asked for JOURNAL too, so withJournal must be the same for
// both.
RunRecord recordOf(db::SqlStatement& select, bool withJournal) {
    RunRecord record;
    record.runId = db::withoutTrailingBlanks(select.value(0).asText());
    const std::string stage = select.value(1).asText();
    // The stage is stored as one character, the value of the RunStage enumerator itself, so
    // changing those values would misread rows already written. An empty stage is taken as
    // Preparing.
    record.stage = stage.empty() ? RunStage::Preparing : static_cast<RunStage>(stage[0]);
    record.startedAt = select.value(2).asText();
    record.hostName = select.value(3).asText();
    record.osUser = select.value(4).asText();
    record.updateAppointments = select.value(5).asText() == "1";
    record.patientsDatabase = select.value(6).asText();
    record.configDatabase = select.value(7).asText();
    record.journalSha256 = db::withoutTrailingBlanks(select.value(8).asText());
    if (withJournal && !select.value(9).isNull) {
        record.journal = select.readBlob(select.value(9).blobId());
    }
    return record;
}

// A record at work outweighs one being prepared, which outweighs a finished one.
int weight(RunStage stage) {
    return stage == RunStage::Working ? 2 : stage == RunStage::Preparing ? 1 : 0;
}

}  // namespace

// JOURNAL_SHA256 has room for the 64 hex digits of a SHA-256. JOURNAL and its digest may be NULL,
// as a record can be written before there is a journal.
std::string runTableSql() {
    return std::string("create table ") + kRunTable +
           " (\n"
           "  RUN_ID varchar(32) not null primary key,\n"
           "  STAGE char(1) not null,\n"
           "  STARTED_AT varchar(19) not null,\n"
           "  HOST_NAME varchar(255) character set OCTETS,\n"
           "  OS_USER varchar(255) character set OCTETS,\n"
           "  APPOINTMENTS smallint not null,\n"
           "  PATIENTS_DATABASE varchar(1000) character set OCTETS,\n"
           "  CONFIG_DATABASE varchar(1000) character set OCTETS,\n"
           "  JOURNAL blob sub_type 0,\n"
           "  JOURNAL_SHA256 char(64)\n"
           ")";
}

std::string whereAndWhen(const RunRecord& record) {
    return texts::whereAndWhen(record.startedAt, record.hostName, record.osUser);
}

// Gives nullopt both when the table does not exist and when it is empty. It only reads and takes
// no hold on the row, so a record found here may belong to a run still at work; lock() is what
// tells.
std::optional<RunRecord> readRunRecord(db::Connection& connection, const std::string& role,
                                       bool withJournal) {
    db::Transaction transaction(connection, db::Transaction::Access::ReadOnly);
    transaction.start();
    if (!runTableExists(connection, transaction)) {
        return std::nullopt;
    }
    db::SqlStatement select(connection, transaction);
    select.setNamedParameters(false);
    select.setText(std::string("select ") + kColumns + (withJournal ? ", JOURNAL" : "") + " from " +
                   kRunTable);
    std::optional<RunRecord> found;
    try {
        select.execute();
        while (select.fetch()) {
            RunRecord record = recordOf(select, withJournal);
            // Strictly greater, so among rows of equal weight the first one fetched stays:
            // Preparing (1) gives way to Working (2), but not to another Preparing.
            if (!found || weight(record.stage) > weight(found->stage)) {
                found = std::move(record);
            }
        }
        select.close();
    } catch (const db::DatabaseError& error) {
        if (error.hasStatusCode(isc_no_priv)) {
            throw RunRefused(tableRightsText(role, connection.databaseName()));
        }
        throw;
    }
    return found;
}

RunRecordLock::RunRecordLock(db::Connection& connection, std::string role)
    : connection_(connection), transaction_(connection), role_(std::move(role)) {}

RunRecordLock::~RunRecordLock() {
    release();
}

// Safe to call repeatedly, since it does nothing without an active transaction. It must not throw,
// because the destructor and the error handlers call it, and an exception here would replace the
// one being reported.
void RunRecordLock::release() noexcept {
    if (transaction_.active()) {
        try {
            transaction_.rollback();
        } catch (...) {
            // A connection that is gone has let go of the lock already.
        }
    }
}

// Sets STAGE to itself: nothing changes, but the uncommitted row version keeps other transactions
// from updating or deleting the row until this one ends. No row changed means that the record with
// this identity is gone, and the run is refused.
void RunRecordLock::holdRow() {
    db::SqlStatement update(connection_, transaction_);
    update.setNamedParameters(false);
    update.setText(std::string("update ") + kRunTable + " set STAGE = STAGE where RUN_ID = ?");
    update.setParameter(std::size_t{0}, db::SqlValue::text(runId_));
    update.execute();
    if (update.rowsChanged() == 0) {
        throw RunRefused(texts::runRecordChanged(role_, connection_.databaseName()));
    }
}

// Takes over a record that readRunRecord found. Between the two calls another workstation may have
// taken the row, which gives the busy message, or removed it, which holdRow refuses. On every
// failure the transaction is released first, so the object can be tried again.
void RunRecordLock::lock(const RunRecord& record) {
    runId_ = record.runId;
    transaction_.start();
    try {
        holdRow();
    } catch (const db::DatabaseError& error) {
        release();
        if (error.isHeldByAnother()) {
            throw RunRefused(busyText(record, role_, connection_));
        }
        if (error.hasStatusCode(isc_no_priv)) {
            throw RunRefused(tableRightsText(role_, connection_.databaseName()));
        }
        throw;
    } catch (...) {
        release();
        throw;
    }
}

// Does not commit: the caller owns the transaction and must commit it before the new tables can be
// written to.
void createOwnTablesIfMissing(db::Connection& connection, db::Transaction& transaction) {
    if (!runTableExists(connection, transaction)) {
        db::SqlStatement create(connection, transaction);
        create.setNamedParameters(false);
        create.setText(runTableSql());
        create.execute();
    }
    // With it, where finished runs are kept for an undo.
    createFinishedTableIfMissing(connection, transaction);
}

namespace {

// In a transaction of its own, committed before the record's transaction writes the
// new table.
void createRunTableIfMissing(db::Connection& connection, const std::string& role) {
    try {
        db::Transaction definition(connection);
        definition.start();
        createOwnTablesIfMissing(connection, definition);
        definition.commit();
    } catch (const db::DatabaseError& error) {
        // A lost server or a full volume is no missing right: the run words it.
        if (error.isLostConnection() || error.hasStatusCode(isc_io_error)) {
            // Passed on as it is, because the message below speaks of a table that could not be
            // created and would mislead the operator here.
            throw;
        }
        // Creating a table needs the right CREATE TABLE; the server's words follow.
        throw RunRefused(
            texts::runTableNotCreated(kRunTable, role, connection.databaseName(), error.what()));
    }
    // Done even when both tables were there already, and only after the commit, so that it sees a
    // table just created.
    addMissingFinishedColumns(connection);
}

// The record's JOURNAL and JOURNAL_SHA256 values, both NULL without a journal.
struct JournalValues {
    db::SqlValue blob = db::SqlValue::null();
    db::SqlValue digest = db::SqlValue::null();
    std::string sha256;
};

// Runs the journal's source once and feeds each piece to both the blob and the digest, so the
// digest covers exactly the bytes stored. The blob is made in the transaction that inserts the
// row, because a new blob's id is only valid there until a row refers to it.
JournalValues journalValues(db::Connection& connection, db::Transaction& transaction,
                            const RunRecordLock::JournalSource& journal) {
    JournalValues values;
    if (!journal) {
        return values;
    }
    // Into the blob and the digest as it is made: it is never held whole.
    db::BlobWriter blob(connection, transaction);
    platform::Sha256 digest;
    journal([&](std::string_view piece) {
        blob.add(piece);
        digest.add(piece);
    });
    const ISC_QUAD id = blob.finish();
    values.sha256 = digest.finishHex();
    values.blob.type = SQL_BLOB;
    values.blob.isNull = false;
    // A blob parameter carries the blob's id, not its content, so the bytes of the ISC_QUAD are
    // copied as they are.
    values.blob.bytes.assign(reinterpret_cast<const char*>(&id), sizeof id);
    values.digest = db::SqlValue::text(values.sha256);
    return values;
}

}  // namespace

// Replaces whatever the table holds with this record and returns the journal's SHA-256, or an
// empty text without a journal. The delete and the insert are committed together, so others see
// either the old record or the new one, never an empty table in between.
std::string RunRecordLock::record(const RunRecord& record, const JournalSource& journal) {
    runId_ = record.runId;
    createRunTableIfMissing(connection_, role_);
    try {
        transaction_.start();
        db::SqlStatement write(connection_, transaction_);
        write.setNamedParameters(false);
        try {
            // No condition, so that one record at most is left. It is also the test for another
            // run: a row held by its transaction cannot be deleted, and the error becomes the busy
            // message.
            write.setText(std::string("delete from ") + kRunTable);
            write.execute();
        } catch (const db::DatabaseError& error) {
            if (error.isHeldByAnother()) {
                release();
                throw RunRefused(busyText(record, role_, connection_));
            }
            throw;
        }
        write.setText(std::string("insert into ") + kRunTable + " (" + kColumns +
                      ", JOURNAL) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        write.setParameter(std::size_t{0}, db::SqlValue::text(record.runId));
        write.setParameter(std::size_t{1},
                           db::SqlValue::text(std::string(1, static_cast<char>(record.stage))));
        write.setParameter(std::size_t{2}, db::SqlValue::text(record.startedAt));
        write.setParameter(std::size_t{3}, bytesValue(record.hostName, kShortBytes));
        write.setParameter(std::size_t{4}, bytesValue(record.osUser, kShortBytes));
        write.setParameter(std::size_t{5},
                           db::SqlValue::integer(record.updateAppointments ? 1 : 0));
        write.setParameter(std::size_t{6}, bytesValue(record.patientsDatabase, kNameBytes));
        write.setParameter(std::size_t{7}, bytesValue(record.configDatabase, kNameBytes));
        const JournalValues values = journalValues(connection_, transaction_, journal);
        // The digest is number 8 because it ends kColumns; the blob comes last, as JOURNAL does in
        // the insert.
        write.setParameter(std::size_t{8}, values.digest);
        write.setParameter(std::size_t{9}, values.blob);
        write.execute();
        // Makes the record durable while the transaction stays open for the later stages. The row
        // is then held again, as the commit has ended the hold that came with the insert.
        transaction_.commitRetaining();
        holdRow();
        return values.sha256;
    } catch (const db::DatabaseError& error) {
        release();
        if (error.hasStatusCode(isc_no_priv)) {
            throw RunRefused(tableRightsText(role_, connection_.databaseName()));
        }
        throw;
    }
}

// The new stage and whatever alongside does in this transaction are committed as one: after a
// stop, either both are there or neither. If alongside throws, nothing has been committed yet. The
// row is held again after the commit, for the stage that follows.
void RunRecordLock::setStage(RunStage stage, const Alongside& alongside) {
    db::SqlStatement update(connection_, transaction_);
    update.setNamedParameters(false);
    update.setText(std::string("update ") + kRunTable + " set STAGE = ? where RUN_ID = ?");
    update.setParameter(std::size_t{0},
                        db::SqlValue::text(std::string(1, static_cast<char>(stage))));
    update.setParameter(std::size_t{1}, db::SqlValue::text(runId_));
    update.execute();
    if (alongside) {
        alongside(connection_, transaction_);
    }
    transaction_.commitRetaining();
    holdRow();
}

// Ends the record's life: the row goes in the same commit as the work of alongside, so a run
// cannot lose its record without that work being kept. The commit is a full one, with no hold
// after it, since there is no row left to hold.
void RunRecordLock::remove(const Alongside& alongside) {
    db::SqlStatement removal(connection_, transaction_);
    removal.setNamedParameters(false);
    removal.setText(std::string("delete from ") + kRunTable + " where RUN_ID = ?");
    removal.setParameter(std::size_t{0}, db::SqlValue::text(runId_));
    removal.execute();
    if (alongside) {
        alongside(connection_, transaction_);
    }
    transaction_.commit();
}

}  // namespace renumbering
