/*
 * Owns the connections, transactions and data sets of the patients and configuration databases,
 * and opens them side by side. Opening a side drops its old connection, sets the new name,
 * attaches and then opens its table; the configuration side finally loads the agenda tables from
 * the settings. Both steps run through one wrapper that puts advice before the engine's error
 * where there is some. A run later works on these same components, so the databases must be open
 * before it starts.
 */
#include "renumbering/form/practice_databases.h"

#include <functional>
#include <utility>

#include "database/database_error.h"
#include "database/patient_register.h"
#include "platform/workstation.h"
#include "renumbering/settings/appointment_list_loader.h"
#include "texts/operator_texts.h"

namespace renumbering {

namespace {

// The embedded engine's lock folder on Debian, made by the server package for the
// group firebird (0770).
constexpr const char* kEngineLockFolder = "/tmp/firebird";

// The tables that the register and the settings read, one each.
constexpr const char* kPatientsTable = "ANAGRAFICA";
// Both names serve the error texts only; what is read comes from the data sets' own queries, so a
// table changed there must be changed here too.
constexpr const char* kSettingsTable = "IMPOSTAZIONI";

// An account outside the group gets only the system's "Permission denied" for the
// lock folder; the message says what an administrator does about it.
void attach(db::Connection& connection) {
    // The advice is added only when the error is a failed system call and its text names the lock
    // folder, since the code alone covers other system calls too. The new error keeps the SQL code
    // and the status codes, so that openingAdvice() can still judge it.
    try {
        connection.setConnected(true);
    } catch (const db::DatabaseError& error) {
        const std::string text = error.what();
        if (!error.hasStatusCode(isc_sys_request) ||
            text.find(kEngineLockFolder) == std::string::npos) {
            throw;
        }
        const std::string user = platform::userName().empty() ? "UTENTE" : platform::userName();
        throw db::DatabaseError(text + "\r\n" + texts::lockFolderAdvice(user, kEngineLockFolder),
                                error.sqlCode(), error.statusCodes());
    }
}

// One side's opening steps, a common mistake's error given the program's first line.
void explained(const std::function<void()>& step, OpeningStep which, const char* side,
               const std::string& name, const char* table, const OpeningContext& context) {
    // With advice, the error becomes an OpeningError whose text is the advice, a line break and
    // the engine's words. It is still a DatabaseError with the same codes, so handlers for that
    // type go on working. Without advice the first error passes unchanged.
    try {
        step();
    } catch (const db::DatabaseError& error) {
        const std::string advice = openingAdvice(error, which, side, name, table, context);
        if (advice.empty()) {
            throw;
        }
        throw OpeningError(advice + "\r\n" + error.what(), error);
    }
}

}  // namespace

PracticeDatabases::PracticeDatabases() : PracticeDatabases(db::ClientLibrary::shared()) {}

PracticeDatabases::PracticeDatabases(const db::ClientLibrary& library)
    : patientsConnection(library, 1),
      patientsTransaction(patientsConnection),
      patientRegister("IBDataSet1", patientsConnection, patientsTransaction),
      configConnection(library, 3),
      configTransaction(configConnection),
      settings("IBDataSetCategorie", configConnection, configTransaction),
      statement(configConnection, configTransaction) {
    db::configurePatientRegister(patientRegister);
    // Each posted row is committed at once, yet the transaction's context is kept so that the open
    // data set can go on. The handler holds this object's address, so the object must stay where
    // it is while the register can post.
    patientRegister.afterPost = [this](db::DataSet& /*sender*/) {
        patientsTransaction.commitRetaining();
    };
    settings.setSelectSql(db::kSettingsSelectSql);
}

// Both connections get the same lines, so one account has to be valid for both databases.
void PracticeDatabases::setCredentials(const std::vector<std::string>& lines) {
    patientsConnection.setParams(lines);
    configConnection.setParams(lines);
}

// Sets the names without attaching or closing anything; openPatients() and openConfig() set them
// again for themselves.
void PracticeDatabases::setDatabaseNames(const std::string& patientsDatabase,
                                         const std::string& configDatabase) {
    patientsConnection.setDatabaseName(patientsDatabase);
    configConnection.setDatabaseName(configDatabase);
}

void PracticeDatabases::open(const std::string& patientsDatabase, const std::string& configDatabase,
                             const std::filesystem::path& listParent) {
    // The patients side comes first: if it fails, the configuration side is left as it was, and if
    // the configuration side fails, the patients side stays open.
    openPatients(patientsDatabase);
    openConfig(configDatabase, listParent);
}

void PracticeDatabases::openPatients(const std::string& patientsDatabase) {
    // The old connection is dropped before the name changes, and the register is closed so that
    // open() reads from the new database. This lets the method be called again to change database.
    patientsConnection.setConnected(false);
    patientsConnection.setDatabaseName(patientsDatabase);
    patientRegister.close();
    explained([this] { attach(patientsConnection); }, OpeningStep::Attach, texts::kPatientsRole,
              patientsDatabase, kPatientsTable, opening);
    // A step of its own, because an attached database without the expected table calls for
    // different advice than one that did not attach.
    explained([this] { patientRegister.open(); }, OpeningStep::Table, texts::kPatientsRole,
              patientsDatabase, kPatientsTable, opening);
}

void PracticeDatabases::openConfig(const std::string& configDatabase,
                                   const std::filesystem::path& listParent) {
    configConnection.setConnected(false);
    configConnection.setDatabaseName(configDatabase);
    settings.close();
    explained([this] { attach(configConnection); }, OpeningStep::Attach, texts::kConfigRole,
              configDatabase, kSettingsTable, opening);
    explained([this] { settings.open(); }, OpeningStep::Table, texts::kConfigRole, configDatabase,
              kSettingsTable, opening);
    // Needs the settings open, as it reads them. It runs outside the wrapper, so its errors reach
    // the caller without opening advice.
    loadAgendaTables(settings, listParent, agendaTables);
}

// Only the connections are dropped here; the data sets are closed explicitly when their side is
// next opened.
void PracticeDatabases::close() {
    patientsConnection.setConnected(false);
    configConnection.setConnected(false);
}

void PracticeDatabases::setAttachRunner(const db::Connection::AttachRunner& runner) {
    patientsConnection.attachRunner = runner;
    configConnection.attachRunner = runner;
}

// The configuration side is passed as connection and transaction, the patients side through its
// register.
RunComponents PracticeDatabases::runComponents(std::filesystem::path journalFolder) {
    return {patientRegister, configConnection, configTransaction, agendaTables,
            std::move(journalFolder)};
}

}  // namespace renumbering
