#include "support/practice_fixture.h"

#include <gtest/gtest.h>

#include "database/patient_register.h"
#include "renumbering/agenda_list_loader.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"

namespace testing_support {

std::string anagraficaTableSql(const std::map<std::string, std::string>& types) {
    std::string sql = "create table ANAGRAFICA (";
    bool first = true;
    for (const std::string& column : db::anagraficaColumns()) {
        std::string type = "varchar(40)";
        if (column == "CODICE_CLIENTE") {
            type = "integer not null primary key";
        } else if (column == "CLI_FOR") {
            type = "integer";
        } else if (column == "BADGE") {
            type = "varchar(20)";
        }
        if (const auto found = types.find(column); found != types.end()) {
            type = found->second;
        }
        sql += (first ? "" : ", ") + column + " " + type;
        first = false;
    }
    return sql + ");\n";
}

std::string patientInsertSql(int code, int cliFor, const char* badge, const std::string& surname) {
    const std::string badgeSql = badge == nullptr ? "null" : "'" + std::string(badge) + "'";
    return "insert into ANAGRAFICA (CODICE_CLIENTE, CLI_FOR, BADGE, COGNOME) values (" +
           std::to_string(code) + ", " + std::to_string(cliFor) + ", " + badgeSql + ", '" +
           surname + "');\n";
}

std::string settingsText(const std::vector<std::string>& agendaLines) {
    std::string text = "[Generale]\r\nStudio=Studio Demo\r\n[Agenda]\r\n";
    for (const std::string& line : agendaLines) {
        text += line + "\r\n";
    }
    return text + "[Stampa]\r\nTabellaX=NON_QUESTA\r\n";
}

bool ScriptedInteraction::confirm(const std::string& question) {
    ++confirmations;
    questions.push_back(question);
    EXPECT_EQ(question.substr(0, question.find('\n')), renumbering::kConfirmText);
    return answer;
}

void ScriptedInteraction::showProgress(const std::string& text) {
    progress.push_back(text);
    if (onProgress) {
        onProgress(text);
    }
}

PracticeFixture::PracticeFixture(const std::string& patientsSql, const std::string& configSql,
                                 const std::map<std::string, std::string>& anagraficaTypes) {
    patientsPath = createDatabase(dir.file("Pazienti.fdb"),
                                  anagraficaTableSql(anagraficaTypes) + patientsSql, 1)
                       .string();
    configPath = createDatabase(dir.file("Agenda.fdb"), configSql, 3).string();
    wire();
}

PracticeFixture::PracticeFixture(Existing, std::string patientsName, std::string configName) {
    patientsPath = std::move(patientsName);
    configPath = std::move(configName);
    wire();
}

void PracticeFixture::wire() {
    for (db::Connection* connection : {&patientsConnection, &configConnection}) {
        connection->setParams(testCredentials());
    }
    patientsConnection.setDatabaseName(patientsPath);
    configConnection.setDatabaseName(configPath);
    db::configurePatientRegister(patientRegister);
    patientRegister.afterPost = [this](db::DataSet&) { patientsTransaction.commitRetaining(); };
    settings.setSelectSql(db::kSettingsSelectSql);
}

void PracticeFixture::open() {
    patientsConnection.setConnected(false);
    patientRegister.close();
    patientsConnection.setConnected(true);
    patientRegister.open();
    configConnection.setConnected(false);
    settings.close();
    configConnection.setConnected(true);
    settings.open();
    renumbering::loadAgendaTables(settings, dir.path(), tables);
}

void PracticeFixture::run(ScriptedInteraction& interaction) {
    renumbering::RenumberingRun run(
        {patientRegister, configConnection, configTransaction, tables, journalFolder()},
        interaction);
    run.execute();
    lastReport = run.reportPath();
}

std::vector<std::string> PracticeFixture::patients(const std::string& sql) const {
    return queryRows(patientsPath, sql, 1);
}

std::vector<std::string> PracticeFixture::config(const std::string& sql) const {
    return queryRows(configPath, sql, 3);
}

std::vector<std::string> PracticeFixture::badges() const {
    return patients(
        "select CODICE_CLIENTE || ':' || coalesce(BADGE, '<null>') from ANAGRAFICA order by "
        "CODICE_CLIENTE");
}

}  // namespace testing_support
