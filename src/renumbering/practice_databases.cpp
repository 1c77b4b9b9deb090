#include "renumbering/practice_databases.h"

#include <utility>

#include "database/patient_register.h"
#include "renumbering/agenda_list_loader.h"

namespace renumbering {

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
    patientRegister.afterPost = [this](db::DataSet& /*sender*/) {
        patientsTransaction.commitRetaining();
    };
    settings.setSelectSql(db::kSettingsSelectSql);
}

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
    patientsConnection.setConnected(false);
    patientsConnection.setDatabaseName(patientsDatabase);
    patientRegister.close();
    patientsConnection.setConnected(true);
    patientRegister.open();
    configConnection.setConnected(false);
    configConnection.setDatabaseName(configDatabase);
    settings.close();
    configConnection.setConnected(true);
    settings.open();
    loadAgendaTables(settings, listParent, agendaTables);
}

void PracticeDatabases::close() {
    patientsConnection.setConnected(false);
    configConnection.setConnected(false);
}

RunComponents PracticeDatabases::runComponents(std::filesystem::path journalFolder) {
    return {patientRegister, configConnection, configTransaction, agendaTables,
            std::move(journalFolder)};
}

}  // namespace renumbering
