#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "renumbering/agenda_tables.h"
#include "renumbering/run_interaction.h"

namespace db {
class Connection;
class DataSet;
class Transaction;
}  // namespace db

namespace renumbering {

class AppointmentOwnership;
class AppointmentStatements;

// A failure of the appointment update on a table that exists: the run stops there.
class AppointmentUpdateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a run works on. The patient register's after-post handler commits the
// patients transaction with retaining; the run relies on it.
struct RunComponents {
    db::DataSet& patients;
    db::Connection& configConnection;
    db::Transaction& configTransaction;
    const AgendaTables& tables;
};

// The renumbering run: every patient of the register, in register order, gets the
// next personal code 1, 2, 3...; with the appointment update on, each old code is
// carried into the listed appointment tables, one statement and one commit with
// retaining per table and record.
class RenumberingRun {
public:
    RenumberingRun(RunComponents components, RunInteraction& interaction);
    ~RenumberingRun();

    // The whole run, from the confirmation to the end message.
    void execute();

    // Carries one record's change into every listed table, in list order.
    void updateAppointmentCodes(const std::string& oldCode, const std::string& newCode);

private:
    void prepareAppointmentUpdate();

    RunComponents components_;
    RunInteraction& interaction_;
    std::unique_ptr<AppointmentOwnership> ownership_;
    std::unique_ptr<AppointmentStatements> statements_;
};

}  // namespace renumbering
