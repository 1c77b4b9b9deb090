#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "database/client_library.h"
#include "database/connection.h"
#include "database/data_set.h"
#include "database/sql_statement.h"
#include "database/transaction.h"
#include "renumbering/form/opening_errors.h"
#include "renumbering/run/renumbering_run.h"
#include "renumbering/settings/appointment_tables.h"

namespace renumbering {

// The two databases of a practice and the components over them, wired once for the
// window, the tests, the run driver and the benchmark alike: the patients connection
// in dialect 1 with its transaction and the patient register, whose after-post
// commits that transaction with retaining (the run relies on it); the configuration
// connection in dialect 3 with its transaction, the settings data set and a
// statement; and the appointment list read from the settings.
//
// The members are made in declaration order and destroyed in reverse, which is the
// order the data-access layer needs; they keep each other's addresses, so the object
// is neither copied nor moved. Whoever sets other notifications on the members (the
// window does) replaces the ones set here.
class PracticeDatabases {
public:
    // On the shared client library; throws its loading error.
    PracticeDatabases();
    // On the given library, which must outlive this object. Does not throw.
    explicit PracticeDatabases(const db::ClientLibrary& library);
    PracticeDatabases(const PracticeDatabases&) = delete;
    PracticeDatabases& operator=(const PracticeDatabases&) = delete;
    PracticeDatabases(PracticeDatabases&&) = delete;
    PracticeDatabases& operator=(PracticeDatabases&&) = delete;
    ~PracticeDatabases() = default;

    // The parameter lines (user name, password) of both connections. Only while both
    // are closed, else throws the connection's error.
    void setCredentials(const std::vector<std::string>& lines);
    // Only while both are closed, else throws the connection's error.
    void setDatabaseNames(const std::string& patientsDatabase, const std::string& configDatabase);

    // What "Apri Database" does: the patients side closed, named, its register closed,
    // connected and opened; then the same for the configuration side and the settings;
    // then the list loaded from the settings by way of a file in a private folder under
    // listParent. The first failing step's error passes to the caller; the steps done
    // before it stay done. A database that does not open for a common reason throws an
    // OpeningError, which names the side and says what to do (see opening).
    void open(const std::string& patientsDatabase, const std::string& configDatabase,
              const std::filesystem::path& listParent);
    // The two halves of open(), for callers that name the side that failed.
    void openPatients(const std::string& patientsDatabase);
    void openConfig(const std::string& configDatabase, const std::filesystem::path& listParent);
    // Closes both connections, the patients side first.
    void close();
    // How both connections run their attach call (db::Connection::attachRunner).
    void setAttachRunner(const db::Connection::AttachRunner& runner);

    // What a run works on, keeping its journal and reports in journalFolder.
    RunComponents runComponents(std::filesystem::path journalFolder);

    db::Connection patientsConnection;
    db::Transaction patientsTransaction;
    db::DataSet patientRegister;
    db::Connection configConnection;
    db::Transaction configTransaction;
    db::DataSet settings;
    db::SqlStatement statement;
    AgendaTables agendaTables;
    // Whose words the opening's errors use, and the credentials setting they name.
    OpeningContext opening;
};

}  // namespace renumbering
