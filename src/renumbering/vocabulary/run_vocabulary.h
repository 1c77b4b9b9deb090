#pragma once

#include <filesystem>
#include <stdexcept>

namespace db {
class Connection;
class DataSet;
class Transaction;
}  // namespace db

// The words every part of a run speaks: what it works on, and how it ends short.
namespace renumbering {

class AgendaTables;

// A run that stopped at a record. The message says where and what to do next.
class RunStopped : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failure of the appointment update on a table that exists: the run stops there.
class AppointmentUpdateError : public RunStopped {
public:
    using RunStopped::RunStopped;
};

// A run that is refused before anything changes, because it could not be done
// without damage (no table to carry the codes into, a read-only database...).
class RunRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a run works on. The patient register's after-post handler commits the
// patients transaction with retaining; the run relies on it. The journal folder
// keeps the journal of a run in progress and the reports of finished ones; it is
// made owner-only.
struct RunComponents {
    db::DataSet& patients;
    db::Connection& configConnection;
    db::Transaction& configTransaction;
    const AgendaTables& tables;
    std::filesystem::path journalFolder;
};

}  // namespace renumbering
