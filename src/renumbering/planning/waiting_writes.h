#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "renumbering/planning/other_attachments.h"

namespace db {
class Connection;
}  // namespace db

namespace renumbering {

class RunInteraction;

// A statement of another client that may be waiting for the run's reservation to
// end. A client in WAIT mode (the default of most programs) that writes a reserved
// table waits as long as the run lasts, and its write would then land with the codes
// it was given before the run: its attachment must be ended first.
struct WaitingWrite {
    std::string database;  // which database, as the operator's texts name it
    std::int64_t attachmentId = 0;
    OtherAttachment source;
    std::string since;      // when the statement began, the server's local time
    std::string statement;  // its text, as the client sent it
};

// The statements of other attachments to the connection's database that may be
// waiting on a reserved table now: running, in a transaction that may write and
// that waits for locks, and not a plain read (a read is never kept waiting by a
// reservation for protected write). Read in a transaction of its own, whose
// monitoring snapshot is fresh. Throws DatabaseError.
std::vector<WaitingWrite> waitingWrites(db::Connection& connection, const std::string& database);

// Asks the server to end an attachment. Its waiting statement fails when the wait
// ends ("connection shutdown") and nothing of it lands. False when the user may not
// end it. Throws DatabaseError.
bool endAttachment(db::Connection& connection, std::int64_t attachmentId);

// The write for the operator: which database, which workstation and program, which
// user, since when, and the statement.
std::string describeWaitingWrite(const WaitingWrite& write);

// A database whose tables the run holds reserved, under the name the texts give it.
struct ReservedDatabase {
    db::Connection* connection;
    std::string database;
};

// Before the run lets go of its reservation: ends the attachments of every write
// that waits on it, scanning again until a scan finds none it has not ended. A write
// whose attachment the run's user may not end is waited for, with progress shown,
// until it is gone; a stop request meanwhile throws RunStopped (the reservation then
// goes with the run's attachments, and the run stays to be completed).
class WaitingWriteEnder {
public:
    using Clock = std::chrono::steady_clock;

    explicit WaitingWriteEnder(std::vector<ReservedDatabase> databases)
        : databases_(std::move(databases)) {}

    void endAll(RunInteraction& interaction);

    // Every write whose attachment was ended, in the order found.
    const std::vector<WaitingWrite>& ended() const { return ended_; }
    // When the last scan, the one that found nothing new, ended.
    Clock::time_point lastScanEnd() const { return lastScanEnd_; }

private:
    bool alreadyEnded(const WaitingWrite& write) const;

    std::vector<ReservedDatabase> databases_;
    std::vector<WaitingWrite> ended_;
    Clock::time_point lastScanEnd_{};
};

}  // namespace renumbering
