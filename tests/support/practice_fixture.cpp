/*
 * Creates a patients and a settings database for a test, or takes two existing ones, and drives
 * renumbering and undo runs over them with scripted answers. Both constructors end in wire(),
 * which hands the credentials and names to the databases member; open() then opens them. A run or
 * undo builds a fresh RenumberingRun over the same databases and journal folder, and leaves its
 * report path in lastReport.
 */
#include "support/practice_fixture.h"

#include <gtest/gtest.h>

#include <utility>

#include "renumbering/records/undo_data.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/thrown_message.h"
#include "texts/undo_texts.h"

namespace testing_support {

bool ScriptedInteraction::confirm(const std::string& question) {
    ++confirmations;
    questions.push_back(question);
    // Only the first line is compared; without a newline, find gives npos and substr takes the
    // whole question. A mismatch fails the test, yet the answer is still returned.
    EXPECT_EQ(question.substr(0, question.find('\n')), expectedQuestion);
    return answer;
}

void ScriptedInteraction::showProgress(const std::string& text) {
    // Recorded before the callback, so a stopRequested() made from there already counts this text.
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
    databases.setCredentials(testCredentials());
    databases.setDatabaseNames(patientsPath, configPath);
}

void PracticeFixture::open() {
    databases.open(patientsPath, configPath, dir.path());
}

void PracticeFixture::run(ScriptedInteraction& interaction) {
    renumbering::RenumberingRun run(databases.runComponents(journalFolder()), interaction);
    run.execute();
    // Reached only when execute() returns: after an exception lastReport keeps its earlier value.
    lastReport = run.reportPath();
}

std::string PracticeFixture::runError(ScriptedInteraction& interaction) {
    return thrownMessage([&] { run(interaction); });
}

void PracticeFixture::undo(ScriptedInteraction& interaction, const std::filesystem::path& report) {
    const renumbering::UndoData data =
        renumbering::readUndoData(report, renumbering::UndoRowsKept::KeptOnly);
    // Stays set afterwards, so passing the same interaction to run() later needs kConfirmText put
    // back.
    interaction.expectedQuestion = texts::kUndoConfirmText;
    renumbering::RenumberingRun run(databases.runComponents(journalFolder()), interaction, data);
    run.execute();
    lastReport = run.reportPath();
}

std::string PracticeFixture::undoError(ScriptedInteraction& interaction,
                                       const std::filesystem::path& report) {
    return thrownMessage([&] { undo(interaction, report); });
}

std::vector<std::string> PracticeFixture::patients(const std::string& sql) const {
    return queryRows(patientsPath, sql, 1);
}

std::vector<std::string> PracticeFixture::config(const std::string& sql) const {
    return queryRows(configPath, sql, 3);
}

std::vector<std::string> PracticeFixture::badges() const {
    // Code 7 with a NULL badge gives "7:<null>"; without coalesce the whole concatenation would be
    // NULL.
    return patients(
        "select CODICE_CLIENTE || ':' || coalesce(BADGE, '<null>') from ANAGRAFICA order by "
        "CODICE_CLIENTE");
}

}  // namespace testing_support
