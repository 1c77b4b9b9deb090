// One database of a pair put back from a backup or a file copy made before a
// conversion or an undo: gbak restores of the copies that --backup took, and plain
// copies of the files, on a throwaway server. The run and the check refuse the pair
// before any change, saying which database lacks which run, and both databases stay
// as they were, row by row.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "command_line/database_backup.h"
#include "renumbering/renumbering_run.h"
#include "renumbering/run_check.h"
#include "renumbering/undo_data.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/practice_fixture.h"
#include "support/test_server.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PracticeFixture;
using testing_support::ScriptedInteraction;

// Each new code is another patient's old one, as in most practices.
const std::string kPatients = testing_support::patientInsertSql(10, 0, "105") +
                              testing_support::patientInsertSql(20, 0, "7") +
                              testing_support::patientInsertSql(30, 0, "33") +
                              testing_support::patientInsertSql(40, 0, "2");
const std::string kAgenda = testing_support::settingsRowSql({"A=AG1"}) +
                            "create table AG1 (ID integer not null primary key, BADGE "
                            "varchar(20));\n"
                            "insert into AG1 values (1, '7');\ninsert into AG1 values (2, '33');\n"
                            "insert into AG1 values (3, '105');\ninsert into AG1 values (4, '2');\n"
                            "insert into AG1 values (5, '99');\n";

struct Server {
    Server() {
        server.createDatabase("Pazienti.fdb", testing_support::anagraficaTableSql() + kPatients);
        server.createDatabase("Agenda.fdb", kAgenda);
    }
    std::string url(const std::string& file) const { return server.url(file); }

    // Both databases' rows, the program's own tables included where they are.
    std::vector<std::string> rows(const std::string& patients, const std::string& config) const {
        std::vector<std::string> all = testing_support::queryRows(
            url(patients), "select CODICE_CLIENTE || ':' || BADGE from ANAGRAFICA order by 1");
        for (const std::string& row : testing_support::queryRows(
                 url(config), "select ID || ':' || BADGE from AG1 order by ID")) {
            all.push_back("AG1 " + row);
        }
        for (const std::string& file : {patients, config}) {
            for (const char* table : {"PROJECT1_RUN", "PROJECT1_FINISHED"}) {
                const std::vector<std::string> exists = testing_support::queryRows(
                    url(file), std::string("select count(*) from RDB$RELATIONS where "
                                           "RDB$RELATION_NAME = '") +
                                   table + "'");
                if (exists.front() == "1") {
                    for (const std::string& row : testing_support::queryRows(
                             url(file), std::string("select * from ") + table)) {
                        all.push_back(file + " " + table + " " + row);
                    }
                }
            }
        }
        return all;
    }

    // A conversion, or the undo of `report`, on the live pair, with --backup into a
    // folder of its own; the report, and the two copies as patients then config.
    fs::path runWithBackup(const std::optional<fs::path>& report, std::vector<fs::path>& copies) {
        const fs::path folder = dir.path() / ("copie-" + std::to_string(++runs));
        fs::create_directory(folder);
        PracticeFixture fixture(PracticeFixture::Existing{}, url("Pazienti.fdb"),
                                url("Agenda.fdb"));
        fixture.open();
        std::ostringstream err;
        command_line::BackingUpInteraction interaction(err, true, true, false, fixture.databases,
                                                       folder.string());
        const renumbering::RunComponents components =
            fixture.databases.runComponents(dir.path() / "journal");
        std::optional<renumbering::UndoData> data;
        if (report) {
            data = renumbering::readUndoData(*report);
        }
        renumbering::RenumberingRun run =
            data ? renumbering::RenumberingRun(components, interaction, *data)
                 : renumbering::RenumberingRun(components, interaction);
        run.execute();
        fixture.databases.close();
        copies.clear();
        for (const char* stem : {"Pazienti-", "Agenda-"}) {
            for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
                if (entry.path().filename().string().rfind(stem, 0) == 0) {
                    copies.push_back(entry.path());
                }
            }
        }
        EXPECT_EQ(copies.size(), 2U);
        return run.reportPath().value();
    }
    // A database put back from a --backup copy, under a name of its own.
    void restore(const fs::path& copy, const std::string& file) const {
        testing_support::restoreBackup(copy, server.dataDir() / file);
    }
    void copyFile(const std::string& from, const std::string& to) const {
        fs::copy_file(server.dataDir() / from, server.dataDir() / to);
    }

    // What the run says of the pair (it must refuse before the question), and what
    // the check says would refuse it.
    std::string runRefusal(const std::string& patients, const std::string& config) const {
        PracticeFixture fixture(PracticeFixture::Existing{}, url(patients), url(config));
        fixture.open();
        ScriptedInteraction interaction;
        const std::string error = fixture.runError(interaction);
        EXPECT_EQ(interaction.confirmations, 0);
        fixture.databases.close();
        return error;
    }
    std::vector<std::string> checkRefusals(const std::string& patients,
                                           const std::string& config) const {
        PracticeFixture fixture(PracticeFixture::Existing{}, url(patients), url(config));
        fixture.open();
        const renumbering::RunCheck check =
            renumbering::checkRun(fixture.databases.runComponents(dir.path() / "check"), true);
        fixture.databases.close();
        return check.plan.refusalMessages();
    }

    testing_support::TestServer server;
    testing_support::TempDir dir;
    int runs = 0;
};

bool startsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

struct PutBack {
    const char* patients;
    const char* config;
    // The start of the refusal, with the databases' names in place of %P and %C.
    std::string refusal;
};

void expectRefused(const Server& server, const std::vector<PutBack>& cases) {
    for (const PutBack& c : cases) {
        SCOPED_TRACE(std::string(c.patients) + " + " + c.config);
        std::string refusal = c.refusal;
        for (const auto& [mark, file] : {std::pair{"%P", c.patients}, std::pair{"%C", c.config}}) {
            if (const std::size_t at = refusal.find(mark); at != std::string::npos) {
                refusal.replace(at, 2, server.url(file));
            }
        }
        const std::vector<std::string> before = server.rows(c.patients, c.config);
        const std::string error = server.runRefusal(c.patients, c.config);
        EXPECT_TRUE(startsWith(error, refusal)) << error;
        EXPECT_NE(error.find("molto probabilmente è stato rimesso da una copia di sicurezza o da "
                             "una copia del file fatta prima"),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find("Nessun codice è stato cambiato."), std::string::npos) << error;
        const std::vector<std::string> checked = server.checkRefusals(c.patients, c.config);
        ASSERT_FALSE(checked.empty());
        EXPECT_EQ(checked.front(), error);
        EXPECT_EQ(server.rows(c.patients, c.config), before);
    }
}

TEST(RestoredPair, OneDatabasePutBackFromBeforeAConversionOrAnUndoIsRefusedBeforeAnyChange) {
    Server server;
    server.copyFile("Pazienti.fdb", "Pazienti-prima.fdb");
    server.copyFile("Agenda.fdb", "Agenda-prima.fdb");
    std::vector<fs::path> copies;
    const fs::path report = server.runWithBackup(std::nullopt, copies);
    ASSERT_EQ(copies.size(), 2U);
    const std::string conversion = renumbering::readUndoData(report).journal.runId;
    server.restore(copies[0], "Pazienti-fbk1.fdb");
    server.restore(copies[1], "Agenda-fbk1.fdb");
    const std::string configLacksConversion =
        "Il database di configurazione %C non registra la conversione " + conversion +
        ", avviata il ";
    const std::string patientsLackConversion =
        "Il database dei pazienti %P non registra la conversione " + conversion + ", avviata il ";
    expectRefused(server, {{"Pazienti.fdb", "Agenda-fbk1.fdb", configLacksConversion},
                           {"Pazienti.fdb", "Agenda-prima.fdb", configLacksConversion},
                           {"Pazienti-fbk1.fdb", "Agenda.fdb", patientsLackConversion},
                           {"Pazienti-prima.fdb", "Agenda.fdb", patientsLackConversion}});
    // The pair as it is, and the two copies together, are pairs that agree.
    EXPECT_EQ(server.checkRefusals("Pazienti.fdb", "Agenda.fdb"), std::vector<std::string>{});
    EXPECT_EQ(server.checkRefusals("Pazienti-fbk1.fdb", "Agenda-fbk1.fdb"),
              std::vector<std::string>{});

    server.copyFile("Pazienti.fdb", "Pazienti-dopo.fdb");
    server.copyFile("Agenda.fdb", "Agenda-dopo.fdb");
    server.runWithBackup(report, copies);
    ASSERT_EQ(copies.size(), 2U);
    server.restore(copies[0], "Pazienti-fbk2.fdb");
    server.restore(copies[1], "Agenda-fbk2.fdb");
    const std::string configLacksUndo =
        "Il database di configurazione %C non registra l'annullamento della conversione " +
        conversion + ", avviato il ";
    const std::string patientsLackUndo =
        "Il database dei pazienti %P non registra l'annullamento della conversione " + conversion +
        ", avviato il ";
    expectRefused(server, {{"Pazienti.fdb", "Agenda-fbk2.fdb", configLacksUndo},
                           {"Pazienti.fdb", "Agenda-dopo.fdb", configLacksUndo},
                           {"Pazienti-fbk2.fdb", "Agenda.fdb", patientsLackUndo},
                           {"Pazienti-dopo.fdb", "Agenda.fdb", patientsLackUndo},
                           // From before both, the conversion is named first.
                           {"Pazienti.fdb", "Agenda-fbk1.fdb", configLacksConversion},
                           {"Pazienti-fbk1.fdb", "Agenda.fdb", patientsLackConversion}});
    EXPECT_EQ(server.checkRefusals("Pazienti.fdb", "Agenda.fdb"), std::vector<std::string>{});
}

}  // namespace
