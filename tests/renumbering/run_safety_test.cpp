// What keeps a run from damaging data without a word: other workstations' commits
// are never written back over, a run that could not carry the appointments or that
// would fail half-way for a reason known in advance is refused before any change, a
// key that is not unique stops the run at that record, and codes match as the
// column's type compares them.

#include <gtest/gtest.h>

#include <cstdlib>

#include "renumbering/run/renumbering_run.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/practice_fixture.h"

namespace {

using testing_support::patientInsertSql;
using testing_support::PracticeFixture;
using testing_support::ScriptedInteraction;

// Builds the one-row settings table whose text names the appointment tables, one line such as
// "A=AG1" for each. An empty list still creates the row, so a test can tell settings without
// tables from missing settings.
std::string settingsRowSql(const std::vector<std::string>& agendaLines) {
    return "create table IMPOSTAZIONI (IMPOSTAZIONI blob sub_type text);\n"
           "insert into IMPOSTAZIONI values (" +
           testing_support::sqlLiteral(testing_support::settingsText(agendaLines)) + ");\n";
}

// The two appointments carry the old codes of patients 20 and 30 from threePatients(). The column
// type is a parameter because the same quoted literals also go into an integer column, where
// Firebird converts '7' to 7.
std::string agendaSql(const std::string& badgeType = "varchar(20)") {
    return settingsRowSql({"A=AG1"}) + "create table AG1 (ID integer not null primary key, BADGE " +
           badgeType +
           ");\n"
           "insert into AG1 values (1, '7');\ninsert into AG1 values (2, '33');\n";
}

// Old codes 105, 7 and 33 become 1, 2 and 3 in the order of CODICE_CLIENTE. With agendaSql(), a
// finished run therefore turns appointment 7 into 2 and 33 into 3, while 105 has no appointment.
std::string threePatients() {
    return patientInsertSql(10, 0, "105") + patientInsertSql(20, 0, "7") +
           patientInsertSql(30, 0, "33");
}

TEST(RunSafety, CommittedEditsOfAnotherWorkstationAreNeverWrittenBack) {
    PracticeFixture practice(threePatients(), agendaSql());
    practice.open();
    auto other = testing_support::makeConnection(practice.patientsPath, 1);
    other->setConnected(true);
    // Touches patients 10 and 30 but not 20, whose missing number must still read "-" afterwards.
    auto phone = [&](const std::string& value) {
        testing_support::queryRows(*other, "update ANAGRAFICA set TELEFONO = '" + value +
                                               "' where CODICE_CLIENTE in (10, 30)");
    };
    // Between opening and the run, and again between two runs without reopening.
    for (const std::string& value : std::vector<std::string>{"0612345", "0698765"}) {
        // The practice is already open, so row values it read earlier are out of date by now. On
        // the second pass the codes are 1, 2 and 3 already, and an old row written back would show
        // as 0612345 in place of 0698765.
        phone(value);
        ScriptedInteraction window;
        practice.run(window);
        EXPECT_EQ(practice.patients("select CODICE_CLIENTE || ':' || BADGE || ':' || "
                                    "coalesce(TELEFONO, '-') from ANAGRAFICA order by 1"),
                  (std::vector<std::string>{"10:1:" + value, "20:2:-", "30:3:" + value}));
    }
}

TEST(RunSafety, RunsThatCouldNotCarryTheAppointmentsAreRefusedBeforeAnyChange) {
    struct Case {
        const char* what;
        std::vector<std::string> agenda;
        std::vector<const char*> named;  // in the message
    };
    // Each case leaves the run without one usable appointment table, for a different reason. The
    // long name has 33 characters, two over the limit given in the message, and "AG 1" fails
    // because of its space.
    const std::vector<Case> cases = {
        {"no [Agenda]", {}, {"non elenca nessuna tabella"}},
        {"only names that are no tables",
         {"A=ORDER", "B=USER", "C=TABELLA_CON_UN_NOME_DI_TRENTADUE_", "D=NON_ESISTE", "E=AG 1"},
         {"\"ORDER\": parola riservata", "\"USER\": parola riservata",
          "\"TABELLA_CON_UN_NOME_DI_TRENTADUE_\": nome più lungo di 31 caratteri",
          "\"NON_ESISTE\": tabella inesistente", "\"AG 1\": non è un nome di tabella semplice"}},
        {"a table without BADGE", {"A=NOBADGE"}, {"\"NOBADGE\": tabella senza colonna BADGE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PracticeFixture practice(threePatients(),
                                 settingsRowSql(c.agenda) + "create table NOBADGE (ID integer);\n");
        practice.open();
        ScriptedInteraction window;
        // runError() gives back the message of a failed run and an empty string when the run
        // succeeds, as the last part of this test relies on.
        const std::string message = practice.runError(window);
        EXPECT_NE(message.find("Aggiorna Appuntamenti"), std::string::npos) << message;
        for (const char* part : c.named) {
            EXPECT_NE(message.find(part), std::string::npos) << message;
        }
        EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:105", "20:7", "30:33"}));
    }
    // Next to a table that exists, the rest is passed over as before.
    PracticeFixture practice(threePatients(),
                             agendaSql() + "update IMPOSTAZIONI set IMPOSTAZIONI = " +
                                 testing_support::sqlLiteral(testing_support::settingsText(
                                     {"A=ORDER", "B=AG1", "C=NON_ESISTE"})) +
                                 ";\n");
    practice.open();
    ScriptedInteraction window;
    EXPECT_EQ(practice.runError(window), "");
    // Appointment 7 belonged to patient 20 and 33 to patient 30, so they end as 2 and 3 although
    // the entries before and after AG1 are unusable.
    EXPECT_EQ(practice.config("select ID || ':' || BADGE from AG1 order by ID"),
              (std::vector<std::string>{"1:2", "2:3"}));
}

TEST(RunSafety, ReadOnlyDatabaseIsRefusedBeforeAnyChange) {
    for (const bool patientsSide : {true, false}) {
        SCOPED_TRACE(patientsSide ? "patients database" : "configuration database");
        PracticeFixture practice(threePatients(), agendaSql());
        const std::string& file = patientsSide ? practice.patientsPath : practice.configPath;
        // The mode is changed before practice.open() because gfix needs the database to itself.
        // The quotes keep a path with spaces as one argument for the shell.
        const std::string command = "gfix -mode read_only -user SYSDBA '" + file + "'";
        // If gfix failed, the database would still be writable and the checks below would prove
        // nothing, so the test ends here.
        ASSERT_EQ(std::system(command.c_str()), 0);
        practice.open();
        ScriptedInteraction window;
        const std::string message = practice.runError(window);
        EXPECT_NE(message.find("sola lettura"), std::string::npos) << message;
        // Also holds when just the configuration database is read-only: the patients, which could
        // have been written, keep their old codes.
        EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:105", "20:7", "30:33"}));
    }
}

TEST(RunSafety, ModifyThatChangesTwoRowsStopsAtThatRecordAndUndoesIt) {
    // No primary key: two rows share CODICE_CLIENTE 20.
    PracticeFixture practice(threePatients() + patientInsertSql(20, 0, "8", "BIANCHI"), agendaSql(),
                             {{"CODICE_CLIENTE", "integer"}});
    practice.open();
    ScriptedInteraction window;
    const std::string message = practice.runError(window);
    // An update that selects by CODICE_CLIENTE 20 reaches both rows, and the message has to name
    // that record.
    EXPECT_NE(message.find("CODICE_CLIENTE 20"), std::string::npos) << message;
    EXPECT_NE(message.find("modificato 2 righe invece di una"), std::string::npos) << message;
    // Neither row of 20 was overwritten with the other's values, nor renumbered.
    EXPECT_EQ(
        practice.patients("select CODICE_CLIENTE || ':' || BADGE || ':' || COGNOME from "
                          "ANAGRAFICA order by 1"),
        (std::vector<std::string>{"10:1:ROSSI", "20:7:ROSSI", "20:8:BIANCHI", "30:33:ROSSI"}));
    // Patient 10 was finished before the stop and keeps code 1, but 105 has no appointment. The
    // codes 7 and 33 belong to records that were not completed, so both rows stay as they were.
    EXPECT_EQ(practice.config("select ID || ':' || BADGE from AG1 order by ID"),
              (std::vector<std::string>{"1:7", "2:33"}));
}

TEST(RunSafety, NumericBadgeMatchesAsSqlComparesNumbers) {
    // The leading zeros matter: compared as text, "007" would never equal the 7 stored in the
    // integer column, and that appointment would keep its old code.
    PracticeFixture practice(patientInsertSql(10, 0, "007") + patientInsertSql(20, 0, "033") +
                                 patientInsertSql(30, 0, "abc"),
                             agendaSql("integer") + "insert into AG1 values (3, 5);\n");
    practice.open();
    ScriptedInteraction window;
    // The empty message also shows that "abc", which cannot be converted to a number, does not
    // make the run fail.
    EXPECT_EQ(practice.runError(window), "");
    // 7 belonged to "007" and 33 to "033"; 5 belonged to nobody; "abc" matches no number.
    EXPECT_EQ(practice.config("select ID || ':' || BADGE from AG1 order by ID"),
              (std::vector<std::string>{"1:1", "2:2", "3:5"}));
}

}  // namespace
