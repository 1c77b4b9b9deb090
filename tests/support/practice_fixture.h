#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/connection.h"
#include "database/data_set.h"
#include "database/transaction.h"
#include "renumbering/form/practice_databases.h"
#include "renumbering/run/renumbering_run.h"
#include "renumbering/settings/appointment_tables.h"
#include "renumbering/vocabulary/run_interaction.h"
#include "support/practice_sql.h"
#include "support/temp_dir.h"

namespace testing_support {

// A run's window, answered by the test.
struct ScriptedInteraction : renumbering::RunInteraction {
    bool answer = true;
    // The question's first line that the run must ask.
    std::string expectedQuestion = texts::kConfirmText;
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

// The two databases of a practice in a temporary folder, and the program's own
// wiring of the components over them (renumbering::PracticeDatabases), its members
// also under the names the tests use.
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
    // Runs it as run() does: the message of the error that refuses or stops it, ""
    // when it ends without one.
    std::string runError(ScriptedInteraction& interaction);
    // Undoes the conversion of that report, as --undo does; lastReport becomes the
    // undo's report.
    void undo(ScriptedInteraction& interaction, const std::filesystem::path& report);
    std::string undoError(ScriptedInteraction& interaction, const std::filesystem::path& report);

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
    renumbering::PracticeDatabases databases;
    db::Connection& patientsConnection = databases.patientsConnection;
    db::Transaction& patientsTransaction = databases.patientsTransaction;
    db::DataSet& patientRegister = databases.patientRegister;
    db::Connection& configConnection = databases.configConnection;
    db::Transaction& configTransaction = databases.configTransaction;
    db::DataSet& settings = databases.settings;
    renumbering::AgendaTables& tables = databases.agendaTables;

private:
    void wire();
};

}  // namespace testing_support
