// An undo from a conversion's report gives every patient and every appointment row
// its old code back, also the rows booked since with a new code, and leaves the rest
// as it is; it is refused, changing nothing, where it cannot be done without damage.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/sha256.h"
#include "renumbering/records/undo_data.h"
#include "renumbering/run/renumbering_run.h"
#include "support/child_process.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/practice_fixture.h"
#include "support/test_server.h"
#include "support/thrown_message.h"

namespace {

namespace fs = std::filesystem;
using testing_support::patientInsertSql;
using testing_support::PracticeFixture;
using testing_support::ScriptedInteraction;
using testing_support::TestServer;

// Old codes that are new codes too (10 had "3", which 30 receives; 30 had "1"), one
// NULL and one empty, and appointment rows that held, before the run, codes no
// patient had: "5" and "4", which the run hands out, and "99".
std::string patientsSql() {
    return patientInsertSql(10, 0, "3") + patientInsertSql(20, 0, "7") +
           patientInsertSql(30, 0, "1") + patientInsertSql(40, 0, nullptr) +
           patientInsertSql(50, 0, "") + patientInsertSql(60, 0, "2") +
           patientInsertSql(70, 1, "5", "FORNITORE");
}

std::string configSql() {
    return testing_support::settingsRowSql({"A=AG1", "B=AG2"}) +
           testing_support::appointmentTableSql("AG1",
                                                {"3", "7", "1", "", "2", "5", "99", nullptr, "4"}) +
           testing_support::appointmentTableSql("AG2", {"1", "5", "2"});
}

const std::vector<std::string> kPatientsBefore = {"10:3", "20:7", "30:1", "40:<null>",
                                                  "50:",  "60:2", "70:5"};
const std::vector<std::string> kAg1Before = {"1:3", "2:7",  "3:1",      "4:", "5:2",
                                             "6:5", "7:99", "8:<null>", "9:4"};
const std::vector<std::string> kAg2Before = {"1:1", "2:5", "3:2"};

std::vector<std::string> rowsOf(const PracticeFixture& practice, const std::string& table) {
    return practice.config("select ID || ':' || coalesce(BADGE, '<null>') from " + table +
                           " order by ID");
}

struct ServerPractice : PracticeFixture {
    explicit ServerPractice(TestServer& server)
        : PracticeFixture(Existing{}, server.url("Pazienti.fdb"), server.url("Agenda.fdb")) {}
};

TEST(Undo, RoundTripOnAServerKeepsTheBookingsMadeSinceWithTheirPatients) {
    TestServer server;
    server.createDatabase("Pazienti.fdb", testing_support::anagraficaTableSql() + patientsSql());
    server.createDatabase("Agenda.fdb", configSql());
    ServerPractice practice(server);
    practice.open();
    ScriptedInteraction run;
    practice.run(run);
    ASSERT_TRUE(practice.lastReport);
    const fs::path report = *practice.lastReport;
    ASSERT_EQ(practice.badges(),
              (std::vector<std::string>{"10:1", "20:2", "30:3", "40:4", "50:5", "60:6", "70:5"}));
    // Rows 6 ("5") and 9 ("4") held a code no patient had: left alone by the run.
    ASSERT_EQ(rowsOf(practice, "AG1"),
              (std::vector<std::string>{"1:1", "2:2", "3:3", "4:4", "5:6", "6:5", "7:99",
                                        "8:<null>", "9:4"}));

    // Another workstation books with the new codes, moves a row to another patient and
    // gives one a code no patient has; a patient is added with a code of its own.
    testing_support::executeSql(server.url("Agenda.fdb"),
                                "insert into AG1 values (10, '1');\n"
                                "insert into AG1 values (11, '5');\n"
                                "insert into AG1 values (12, '6');\n"
                                "insert into AG2 values (4, '4');\n"
                                "update AG1 set BADGE = '4' where ID = 3;\n"
                                "update AG1 set BADGE = '88' where ID = 2;\n");
    testing_support::executeSql(server.url("Pazienti.fdb"), patientInsertSql(80, 0, "80"), 1);
    practice.databases.close();
    practice.open();

    ScriptedInteraction undo;
    practice.undo(undo, report);
    EXPECT_EQ(undo.ends, std::vector<std::string>{"Finito!"});
    ASSERT_EQ(undo.questions.size(), 1U);
    EXPECT_NE(undo.questions[0].find("Sarà annullata la conversione "), std::string::npos)
        << undo.questions[0];
    // Every patient has its old code again, NULL and empty kept apart; the one added
    // since keeps its own.
    EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:3", "20:7", "30:1", "40:<null>",
                                                           "50:", "60:2", "70:5", "80:80"}));
    // Moved rows are back (but for the one given a code no patient has); the rows
    // booked since, and the one moved to patient 40's new code, are with their
    // patients by old code; rows 6 and 9 still hold what they held before the run.
    EXPECT_EQ(rowsOf(practice, "AG1"),
              (std::vector<std::string>{"1:3", "2:88", "3:", "4:", "5:2", "6:5", "7:99", "8:<null>",
                                        "9:4", "10:3", "11:", "12:2"}));
    EXPECT_EQ(rowsOf(practice, "AG2"), (std::vector<std::string>{"1:1", "2:5", "3:2", "4:"}));
    // The undo has a report of its own.
    ASSERT_TRUE(practice.lastReport);
    EXPECT_NE(*practice.lastReport, report);
    EXPECT_TRUE(fs::exists(*practice.lastReport));
}

// A pair converted and about to be undone, embedded.
struct Converted {
    Converted() : practice(patientsSql(), configSql()) {
        practice.open();
        ScriptedInteraction run;
        practice.run(run);
        report = *practice.lastReport;
    }
    struct State {
        std::vector<std::string> patients, ag1, ag2;
        friend bool operator==(const State&, const State&) = default;
    };
    State state() const {
        return {practice.badges(), rowsOf(practice, "AG1"), rowsOf(practice, "AG2")};
    }
    // Another program's change: the embedded engine lets one process at a time have
    // the file, so the pair is closed meanwhile and opened again, as the window does.
    void change(const std::string& database, const std::string& sql, int dialect) {
        practice.databases.close();
        testing_support::executeSql(database, sql, dialect);
        practice.open();
    }
    PracticeFixture practice;
    fs::path report;
};

TEST(Undo, AfterABackupAndRestoreTheRowsHeldBeforeAreFoundByPrimaryKey) {
    Converted pair;
    pair.practice.databases.close();
    const std::string config = pair.practice.configPath;
    // Rows deleted since: a restore gives every row of the table another record key.
    testing_support::executeSql(config,
                                "delete from AG1 where ID in (1, 2);\n"
                                "insert into AG1 values (10, '5');\n");
    const std::string keySql = "select RDB$DB_KEY from AG1 where ID = 6";
    const std::vector<std::string> keyBefore = testing_support::queryRows(config, keySql);
    const std::string backup = pair.practice.dir.file("Agenda.fbk").string();
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-user", testing_support::kTestUser, "-b", config, backup},
          std::vector<std::string>{"-user", testing_support::kTestUser, "-rep", backup, config}}) {
        const testing_support::ChildResult gbak =
            testing_support::runChild("/usr/bin/gbak", arguments);
        ASSERT_TRUE(gbak.exitedWith(0)) << gbak.describe();
    }
    ASSERT_NE(testing_support::queryRows(config, keySql), keyBefore);
    pair.practice.open();

    ScriptedInteraction undo;
    pair.practice.undo(undo, pair.report);
    EXPECT_EQ(pair.practice.badges(), kPatientsBefore);
    // Rows 6 ("5") and 9 ("4") held their codes before the run; row 10 was booked
    // since with patient 50's new code.
    EXPECT_EQ(
        rowsOf(pair.practice, "AG1"),
        (std::vector<std::string>{"3:1", "4:", "5:2", "6:5", "7:99", "8:<null>", "9:4", "10:"}));
}

TEST(Undo, RoundTripWithoutAppointmentsAndWithTheCompanionFileNamed) {
    PracticeFixture practice(patientsSql(), configSql());
    practice.open();
    ScriptedInteraction run;
    run.appointments = false;
    practice.run(run);
    const fs::path data = renumbering::undoDataFile(*practice.lastReport);
    ASSERT_TRUE(fs::exists(data));
    ScriptedInteraction undo;
    practice.undo(undo, data);
    EXPECT_EQ(practice.badges(), kPatientsBefore);
    EXPECT_EQ(rowsOf(practice, "AG1"), kAg1Before);
    // The label shows the code given back, not a number handed out.
    ASSERT_FALSE(undo.progress.empty());
    EXPECT_EQ(undo.progress.front(), "Ultimo codice ripristinato: 3");
}

TEST(Undo, RefusedBeforeAnyChange) {
    struct Case {
        const char* name;
        // Prepares the pair (another converted pair at hand); returns the report to
        // undo from.
        std::function<fs::path(Converted&, const Converted&)> prepare;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"report of another pair", [](Converted&, const Converted& other) { return other.report; },
         "non risulta finita su questi database"},
        {"a later conversion",
         [](Converted& pair, const Converted&) {
             ScriptedInteraction again;
             pair.practice.run(again);
             return pair.report;
         },
         "hanno avuto un'altra conversione"},
        {"undone already",
         [](Converted& pair, const Converted&) {
             ScriptedInteraction undo;
             pair.practice.undo(undo, pair.report);
             return pair.report;
         },
         "è già stata annullata"},
        {"a patient with neither code",
         [](Converted& pair, const Converted&) {
             pair.change(pair.practice.patientsPath,
                         "update ANAGRAFICA set BADGE = '77' where CODICE_CLIENTE = 20", 1);
             return pair.report;
         },
         "CODICE_CLIENTE 20 (ora \"77\", prima \"7\", dopo \"2\")"},
        {"a patient added since with a code of the conversion",
         [](Converted& pair, const Converted&) {
             pair.change(pair.practice.patientsPath, patientInsertSql(90, 0, "7"), 1);
             return pair.report;
         },
         "CODICE_CLIENTE 90"},
        {"a table no longer listed",
         [](Converted& pair, const Converted&) {
             pair.change(pair.practice.configPath,
                         "update IMPOSTAZIONI set IMPOSTAZIONI = " +
                             testing_support::sqlLiteral(testing_support::settingsText({"A=AG1"})),
                         3);
             return pair.report;
         },
         "La tabella AG2, aggiornata dalla conversione"},
        {"a damaged companion file",
         [](Converted& pair, const Converted&) {
             const fs::path data = renumbering::undoDataFile(pair.report);
             std::fstream file(data, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(40);
             file.put('#');
             return pair.report;
         },
         "è danneggiato"},
        {"a table name that is no plain identifier, the checksum made to match",
         [](Converted& pair, const Converted&) {
             const fs::path data = renumbering::undoDataFile(pair.report);
             std::string text;
             {
                 std::ifstream in(data, std::ios::binary);
                 text.assign(std::istreambuf_iterator<char>(in), {});
             }
             text.erase(text.rfind("sha256 "));
             // "AG1" becomes "AG1;x" wherever the file names it.
             for (std::size_t at = 0; (at = text.find("=414731 ", at)) != std::string::npos;) {
                 text.replace(at, 8, "=4147313b78 ");
             }
             text += "sha256 " + platform::sha256Hex(text) + "\n";
             std::ofstream(data, std::ios::binary | std::ios::trunc) << text;
             return pair.report;
         },
         "è danneggiato (tabella)"},
        {"no companion file",
         [](Converted& pair, const Converted&) {
             fs::remove(renumbering::undoDataFile(pair.report));
             return pair.report;
         },
         "non si può leggere"},
    };
    const Converted other;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Converted pair;
        const fs::path report = c.prepare(pair, other);
        const Converted::State before = pair.state();
        ScriptedInteraction undo;
        const std::string message = pair.practice.undoError(undo, report);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_NE(message.find("nessun codice è stato cambiato"), std::string::npos) << message;
        EXPECT_EQ(pair.state(), before);
        EXPECT_TRUE(undo.progress.empty());
    }
}

}  // namespace
