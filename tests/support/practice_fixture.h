#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/connection.h"
#include "database/data_set.h"
#include "database/transaction.h"
#include "renumbering/agenda_tables.h"
#include "renumbering/renumbering_run.h"
#include "renumbering/run_interaction.h"
#include "support/temp_dir.h"

namespace testing_support {

// CREATE TABLE ANAGRAFICA with all the register's columns: CODICE_CLIENTE integer
// key, CLI_FOR integer, BADGE varchar(20), the others varchar(40), unless overridden.
std::string anagraficaTableSql(const std::map<std::string, std::string>& types = {});

// INSERT of one patient row: code, CLI_FOR, BADGE (nullptr for NULL), COGNOME.
std::string patientInsertSql(int code, int cliFor, const char* badge,
                             const std::string& surname = "ROSSI");

// A settings text with the given lines under [Agenda], with other sections around.
std::string settingsText(const std::vector<std::string>& agendaLines);

// A run's window, answered by the test.
struct ScriptedInteraction : renumbering::RunInteraction {
    bool answer = true;
    bool appointments = true;
    int confirmations = 0;
    std::vector<std::string> questions;
    std::vector<std::string> progress;
    std::vector<std::string> ends;
    std::function<void(const std::string&)> onProgress;
    // Asks the run to stop once this many records are done (0: never).
    std::size_t stopAfter = 0;

    bool confirm(const std::string& question) override;
    bool updateAppointments() override { return appointments; }
    void showProgress(const std::string& text) override;
    void showEnd(const std::string& text) override { ends.push_back(text); }
    bool stopRequested() override { return stopAfter != 0 && progress.size() >= stopAfter; }
};

// The two databases of a practice in a temporary folder, and the components wired
// as the window wires them: the patients connection in dialect 1 with its register
// committing with retaining after each post, the configuration connection in
// dialect 3 with its settings data set, and the appointment list.
class PracticeFixture {
public:
    // patientsSql: rows and extra DDL after the ANAGRAFICA table; configSql: the
    // appointment tables and IMPOSTAZIONI rows.
    PracticeFixture(const std::string& patientsSql, const std::string& configSql,
                    const std::map<std::string, std::string>& anagraficaTypes = {});

    // Two databases that exist already (on a server, say), by the names to open.
    struct Existing {};
    PracticeFixture(Existing, std::string patientsName, std::string configName);

    // Opens both sides and loads the list, as "Apri Database" does.
    void open();
    // Runs the renumbering with the given answers.
    void run(ScriptedInteraction& interaction);

    std::vector<std::string> patients(const std::string& sql) const;
    std::vector<std::string> config(const std::string& sql) const;
    // The codes of ANAGRAFICA in key order, as "code:badge".
    std::vector<std::string> badges() const;
    // Where the runs keep their journal and reports.
    std::filesystem::path journalFolder() const { return dir.path() / "journal"; }

    std::optional<std::filesystem::path> lastReport;
    TempDir dir;
    std::string patientsPath;
    std::string configPath;
    db::Connection patientsConnection{1};
    db::Transaction patientsTransaction{patientsConnection};
    db::DataSet patientRegister{"IBDataSet1", patientsConnection, patientsTransaction};
    db::Connection configConnection{3};
    db::Transaction configTransaction{configConnection};
    db::DataSet settings{"IBDataSetCategorie", configConnection, configTransaction};
    renumbering::AgendaTables tables;

private:
    void wire();
};

}  // namespace testing_support
