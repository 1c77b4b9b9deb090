/*
 * Connects a patients database and a configuration database and opens the data sets over them.
 * Each side follows the same order: disconnect, name, close the data set, attach, open. The
 * configuration side then loads the appointment list from the settings just opened. Both sides
 * attach through one helper that adds advice to a lock folder error, and runComponents passes the
 * opened parts to a run.
 */
#include "renumbering/practice_databases.h"

#include <utility>

#include "database/database_error.h"
#include "database/patient_register.h"
#include "platform/workstation.h"
#include "renumbering/agenda_list_loader.h"
#include "texts/operator_texts.h"

namespace renumbering {

namespace {

// The embedded engine's lock folder on Debian, made by the server package for the
// group firebird (0770).
constexpr const char* kEngineLockFolder = "/tmp/firebird";

// An account outside the group gets only the system's "Permission denied" for the
// lock folder; the message says what an administrator does about it.
void attach(db::Connection& connection) {
    try {
        connection.setConnected(true);
    } catch (const db::DatabaseError& error) {
        const std::string text = error.what();
        // Both signs are needed: the status code alone covers other failed system calls, and the
        // folder's path ties the error to the lock folder. Anything else is rethrown unchanged.
        if (!error.hasStatusCode(isc_sys_request) ||
            text.find(kEngineLockFolder) == std::string::npos) {
            throw;
        }
        const std::string user = platform::userName().empty() ? "UTENTE" : platform::userName();
        // The SQL code and status codes are carried over, so callers that test them see the same
        // error with a longer text.
        throw db::DatabaseError(text + "\r\n" + texts::lockFolderAdvice(user, kEngineLockFolder),
                                error.sqlCode(), error.statusCodes());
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
    // Each posted record is committed at once, while retaining keeps the transaction's context and
    // the register stays open for the next record.
    patientRegister.afterPost = [this](db::DataSet& /*sender*/) {
        patientsTransaction.commitRetaining();
    };
    settings.setSelectSql(db::kSettingsSelectSql);
}

// The patients side is set first, so if the configuration side throws, the patients side already
// has the new lines.
void PracticeDatabases::setCredentials(const std::vector<std::string>& lines) {
    patientsConnection.setParams(lines);
    configConnection.setParams(lines);
}

void PracticeDatabases::setDatabaseNames(const std::string& patientsDatabase,
                                         const std::string& configDatabase) {
    patientsConnection.setDatabaseName(patientsDatabase);
    configConnection.setDatabaseName(configDatabase);
}

void PracticeDatabases::open(const std::string& patientsDatabase, const std::string& configDatabase,
                             const std::filesystem::path& listParent) {
    openPatients(patientsDatabase);
    openConfig(configDatabase, listParent);
}

void PracticeDatabases::openPatients(const std::string& patientsDatabase) {
    // Disconnecting comes first because the database name can be set only on a closed connection.
    patientsConnection.setConnected(false);
    patientsConnection.setDatabaseName(patientsDatabase);
    patientRegister.close();
    attach(patientsConnection);
    patientRegister.open();
}

void PracticeDatabases::openConfig(const std::string& configDatabase,
                                   const std::filesystem::path& listParent) {
    configConnection.setConnected(false);
    configConnection.setDatabaseName(configDatabase);
    settings.close();
    attach(configConnection);
    settings.open();
    // Reads from the settings, so it has to follow their opening; if it throws, the configuration
    // side stays connected.
    loadAgendaTables(settings, listParent, agendaTables);
}

void PracticeDatabases::close() {
    patientsConnection.setConnected(false);
    configConnection.setConnected(false);
}

// Both connections get the same runner, so it must suit either side's attach.
void PracticeDatabases::setAttachRunner(const db::Connection::AttachRunner& runner) {
    patientsConnection.attachRunner = runner;
    configConnection.attachRunner = runner;
}

RunComponents PracticeDatabases::runComponents(std::filesystem::path journalFolder) {
    return {patientRegister, configConnection, configTransaction, agendaTables,
            std::move(journalFolder)};
}

}  // namespace renumbering
