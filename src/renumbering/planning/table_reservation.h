#pragma once

#include <optional>
#include <string>
#include <vector>

#include "renumbering/planning/waiting_writes.h"
#include "renumbering/vocabulary/run_vocabulary.h"

namespace renumbering {

// For the length of a run, ANAGRAFICA and the appointment tables are reserved for
// protected write in the run's own two transactions: other clients can read them,
// and a booking or a change made elsewhere meanwhile fails there, at once or after a
// wait, instead of landing on the wrong patient. The reservation survives commits
// with retaining and ends only when the transaction does, so the run's transactions
// are ended and started again around it.
class TableReservation {
public:
    // Ends both transactions in full and starts them again reserving the tables (the
    // register is opened again, at its first record). Throws RunRefused naming the
    // table another client holds for writing; both sides are then as before.
    TableReservation(const RunComponents& components,
                     const std::vector<std::string>& appointmentTables);
    // As release(), if it was not called; never throws.
    ~TableReservation();
    TableReservation(const TableReservation&) = delete;
    TableReservation& operator=(const TableReservation&) = delete;

    // The tables that exist in the configuration database, of those given, as the
    // server names them: only those can be reserved.
    static std::vector<std::string> existingTables(const RunComponents& components,
                                                   const std::vector<std::string>& names);

    // Ends the attachments of other clients' writes that wait on the reserved
    // tables (see WaitingWriteEnder); may be called more than once, the last time
    // just before release().
    void endWaitingWrites(RunInteraction& interaction);
    const std::vector<WaitingWrite>& endedWrites() const { return ender_.ended(); }
    // Ends both transactions in full and starts them again as usual, the register
    // opened again, on the connections still open. Throws what the restart throws;
    // the reservation is gone either way.
    void release();
    // Seconds from the end of the last scan for waiting writes to the moment both
    // reservations were gone: a write begun in between lands.
    std::optional<double> unwatchedSeconds() const { return unwatchedSeconds_; }

private:
    void endTransactions();
    void restart(const std::vector<std::string>& patientsTables,
                 const std::vector<std::string>& configTables);

    const RunComponents& components_;
    WaitingWriteEnder ender_;
    bool released_ = false;
    std::optional<double> unwatchedSeconds_;
};

}  // namespace renumbering
