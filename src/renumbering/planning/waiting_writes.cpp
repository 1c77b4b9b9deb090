#include "renumbering/planning/waiting_writes.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <thread>

#include "database/sql_names.h"
#include "database/sql_statement.h"
#include "database/sql_value.h"
#include "database/transaction.h"
#include "platform/workstation.h"
#include "renumbering/vocabulary/run_interaction.h"
#include "renumbering/vocabulary/run_vocabulary.h"
#include "texts/operator_texts.h"

namespace renumbering {

namespace {

// Running statements of other clients in transactions that may write and wait for
// locks (a lock timeout of 0 is NO WAIT: such a write fails at once, visibly). This
// process's own embedded attachments are the program's own.
constexpr const char* kWaitingStatementsSql =
    "select s.MON$ATTACHMENT_ID, a.MON$REMOTE_ADDRESS, a.MON$REMOTE_PROCESS, a.MON$USER,"
    " s.MON$TIMESTAMP, s.MON$SQL_TEXT"
    " from MON$STATEMENTS s"
    " join MON$ATTACHMENTS a on a.MON$ATTACHMENT_ID = s.MON$ATTACHMENT_ID"
    " join MON$TRANSACTIONS t on t.MON$TRANSACTION_ID = s.MON$TRANSACTION_ID"
    " where s.MON$STATE = 1 and s.MON$ATTACHMENT_ID <> CURRENT_CONNECTION"
    " and coalesce(a.MON$SYSTEM_FLAG, 0) = 0 and t.MON$READ_ONLY = 0"
    " and t.MON$LOCK_TIMEOUT <> 0"
    " and not (a.MON$REMOTE_PROTOCOL is null and a.MON$SERVER_PID = :PID)"
    " order by s.MON$ATTACHMENT_ID, s.MON$TIMESTAMP";

constexpr const char* kEndAttachmentSql =
    "delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = :ID";

// A statement is shown up to this length: enough to tell the booking.
constexpr std::size_t kStatementBytes = 160;

// How often a write that the run may not end is looked for again.
constexpr std::chrono::milliseconds kWaitStep{500};

// The statement on one line, one blank between its words, comments left out; in
// upper case for comparing.
std::string oneLine(std::string_view sql, bool upper) {
    std::string result;
    for (std::size_t at = 0; at < sql.size();) {
        if (sql.substr(at, 2) == "--") {
            at = std::min(sql.find('\n', at), sql.size());
        } else if (sql.substr(at, 2) == "/*") {
            const std::size_t end = sql.find("*/", at + 2);
            at = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (std::isspace(static_cast<unsigned char>(sql[at])) != 0) {
            if (!result.empty() && result.back() != ' ') {
                result += ' ';
            }
            ++at;
        } else {
            const auto c = static_cast<unsigned char>(sql[at]);
            result += upper ? static_cast<char>(std::toupper(c)) : sql[at];
            ++at;
        }
    }
    return result;
}

// A select without a lock only reads: a reservation for protected write lets it
// through. Anything else (a write, a procedure, a block) may be waiting on it.
bool plainRead(const std::string& sql) {
    const std::string text = oneLine(sql, true);
    const bool select =
        text.rfind("SELECT ", 0) == 0 || text.rfind("WITH ", 0) == 0 || text.rfind('(', 0) == 0;
    return select && text.find("WITH LOCK") == std::string::npos;
}

}  // namespace

std::vector<WaitingWrite> waitingWrites(db::Connection& connection, const std::string& database) {
    db::Transaction transaction(connection, db::Transaction::Access::ReadOnly);
    transaction.start();
    db::SqlStatement statement(connection, transaction);
    statement.setText(kWaitingStatementsSql);
    statement.setParameter("PID", db::SqlValue::integer(platform::processId()));
    statement.execute();
    std::vector<WaitingWrite> found;
    while (statement.fetch()) {
        const db::SqlValue text = statement.value(5);
        std::string sql = text.isNull ? std::string() : statement.readBlob(text.blobId());
        if (plainRead(sql)) {
            continue;
        }
        WaitingWrite write;
        write.database = database;
        write.attachmentId = std::stoll(statement.value(0).asText());
        // The monitoring tables' texts are blank-padded.
        write.source = {db::withoutTrailingBlanks(statement.value(1).asText()),
                        db::withoutTrailingBlanks(statement.value(2).asText()),
                        db::withoutTrailingBlanks(statement.value(3).asText())};
        write.since = statement.value(4).asText();
        write.statement = std::move(sql);
        found.push_back(std::move(write));
    }
    statement.close();
    transaction.commit();
    return found;
}

bool endAttachment(db::Connection& connection, std::int64_t attachmentId) {
    db::Transaction transaction(connection);
    transaction.start();
    db::SqlStatement statement(connection, transaction);
    statement.setText(kEndAttachmentSql);
    statement.setParameter("ID", db::SqlValue::integer(attachmentId));
    statement.execute();
    // The monitoring snapshot holds only the attachments the user may see; one it may
    // see but not end is left out of the deletion without an error.
    const bool ended = statement.rowsChanged() > 0;
    transaction.commit();
    return ended;
}

bool WaitingWriteEnder::alreadyEnded(const WaitingWrite& write) const {
    return std::any_of(ended_.begin(), ended_.end(), [&write](const WaitingWrite& done) {
        return done.database == write.database && done.attachmentId == write.attachmentId;
    });
}

void WaitingWriteEnder::endAll(RunInteraction& interaction) {
    for (;;) {
        // An ended attachment stays listed, its statement still waiting, until the
        // reservation ends and wakes it: only the ones not ended yet count.
        std::vector<WaitingWrite> fresh;
        std::vector<ReservedDatabase*> where;
        for (ReservedDatabase& reserved : databases_) {
            for (WaitingWrite& write : waitingWrites(*reserved.connection, reserved.database)) {
                if (!alreadyEnded(write)) {
                    fresh.push_back(std::move(write));
                    where.push_back(&reserved);
                }
            }
        }
        lastScanEnd_ = Clock::now();
        if (fresh.empty()) {
            return;
        }
        std::vector<WaitingWrite> kept;
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            if (alreadyEnded(fresh[i])) {
                continue;  // a second statement of an attachment just ended
            }
            if (endAttachment(*where[i]->connection, fresh[i].attachmentId)) {
                ended_.push_back(std::move(fresh[i]));
            } else {
                kept.push_back(std::move(fresh[i]));
            }
        }
        if (kept.empty()) {
            continue;
        }
        // Letting go now would land that write with a code from before the run.
        interaction.showPreparation(
            texts::writeStillWaiting(describeWaitingWrite(kept.front()), kept.size()));
        if (interaction.stopRequested()) {
            throw RunStopped(texts::stoppedWhileWriteWaits(describeWaitingWrite(kept.front())));
        }
        std::this_thread::sleep_for(kWaitStep);
    }
}

std::string describeWaitingWrite(const WaitingWrite& write) {
    return texts::waitingWrite(write.database, attachmentSourceText(write.source),
                               write.source.user, write.since,
                               printableName(oneLine(write.statement, false), kStatementBytes));
}

}  // namespace renumbering
