/*
 * Runs the renumbering against small patients and configuration databases built from SQL text, and
 * checks what it leaves in them. Each test composes the SQL, hands it to a PracticeFixture, calls
 * run() with a ScriptedInteraction that supplies the answers and collects what the run reports,
 * then reads the rows back. A trigger on the appointment tables made by configSql fills
 * UPDATE_LOG, so a test can see how often a row changed and in which transaction, not only its
 * final code. The refusal tests also read the codes again, because a refusal has to come before
 * the first write.
 */
#include "renumbering/run/renumbering_run.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "database/database_error.h"
#include "database/sql_statement.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/practice_fixture.h"
#include "support/row_holder.h"
#include "support/thrown_message.h"

namespace {

using testing_support::patientInsertSql;
using testing_support::PracticeFixture;
using testing_support::ScriptedInteraction;
using testing_support::settingsText;
using testing_support::thrownMessage;

// An appointment table whose updates are logged, with the transaction they ran in,
// so that the order of the statements and the commits between them can be read back.
std::string appointmentTableSql(const std::string& table) {
    // The trigger body holds semicolons, so the terminator is switched to ^ around it and back
    // afterwards for the statements that follow. "is distinct from" treats null as a value: a
    // change from null to '2' is logged, while an update of NOTE alone, or one that writes the
    // same BADGE again, is not.
    return "create table " + table +
           " (ID integer not null primary key, BADGE varchar(20), NOTE varchar(20));\n"
           "set term ^;\n"
           "create trigger " +
           table + "_LOG for " + table +
           " after update as begin\n"
           "  if (new.BADGE is distinct from old.BADGE) then\n"
           "    insert into UPDATE_LOG values (gen_id(LOG_SEQ, 1), '" +
           table +
           "', old.BADGE, new.BADGE, current_transaction);\n"
           "end^\n"
           "set term ;^\n";
}

// Lists and tables are separate arguments on purpose: agendaLines is what the settings claim,
// tables is what really exists, so a test can list a table that is missing or create one that is
// not listed.
std::string configSql(const std::vector<std::string>& agendaLines,
                      const std::vector<std::string>& tables, const std::string& rows) {
    // LOG_SEQ and UPDATE_LOG have to exist before the appointment tables, since the triggers refer
    // to both and the server resolves those names when a trigger is created.
    std::string sql =
        "create table IMPOSTAZIONI (IMPOSTAZIONI blob sub_type text);\n"
        "create sequence LOG_SEQ;\n"
        "create table UPDATE_LOG (N integer, TABLE_NAME varchar(31), OLD_BADGE varchar(20),"
        " NEW_BADGE varchar(20), TX bigint);\n";
    for (const std::string& table : tables) {
        sql += appointmentTableSql(table);
    }
    // The rows come last because their tables must exist by then. Inserting them leaves UPDATE_LOG
    // empty, as the triggers fire on updates only, so whatever is logged later comes from an
    // update.
    return sql + "insert into IMPOSTAZIONI values (" +
           testing_support::sqlLiteral(settingsText(agendaLines)) + ");\n" + rows;
}

// A null pointer gives SQL NULL and "" gives the empty text, two cases that the run treats
// differently. The badge is put between quotes as it is, so it must not contain an apostrophe.
std::string appointment(const std::string& table, int id, const char* badge) {
    const std::string value = badge == nullptr ? "null" : "'" + std::string(badge) + "'";
    return "insert into " + table + " (ID, BADGE) values (" + std::to_string(id) + ", " + value +
           ");\n";
}

// In SQL, joining NULL to a text gives NULL, which would lose the ID as well; coalesce keeps such
// a row readable as "3:<null>".
std::vector<std::string> tableBadges(const PracticeFixture& practice, const std::string& table) {
    return practice.config("select ID || ':' || coalesce(BADGE, '<null>') from " + table +
                           " order by ID");
}

// The three patients of the classic example: old codes 105, 7, 33.
std::string threePatients() {
    // The fourth row is a supplier that shares code 7 with patient 20 and whose key, 25, falls
    // between two patients. If it were counted, patient 30 would get 4 instead of 3.
    return patientInsertSql(10, 0, "105") + patientInsertSql(20, 0, "7") +
           patientInsertSql(30, 0, "33") + patientInsertSql(25, 1, "7", "FORNITORE");
}

TEST(RenumberingRun, GivesCodesInKeyOrderAndOneCommittedStatementPerTableAndRecord) {
    // Code 99 in AGENDA1 belongs to no patient and must survive. AGENDA2 has two rows with code 7,
    // to show that one statement moves them together.
    PracticeFixture practice(
        threePatients(),
        configSql({"Tabella1=AGENDA1", "Tabella2=AGENDA2"}, {"AGENDA1", "AGENDA2"},
                  appointment("AGENDA1", 1, "105") + appointment("AGENDA1", 2, "7") +
                      appointment("AGENDA1", 3, "33") + appointment("AGENDA1", 4, "99") +
                      appointment("AGENDA2", 1, "33") + appointment("AGENDA2", 2, "105") +
                      appointment("AGENDA2", 3, "7") + appointment("AGENDA2", 4, "7")));
    practice.open();
    ScriptedInteraction window;
    practice.run(window);

    // The supplier (CLI_FOR 1) is neither numbered nor written.
    EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:1", "20:2", "25:7", "30:3"}));
    EXPECT_EQ(tableBadges(practice, "AGENDA1"),
              (std::vector<std::string>{"1:1", "2:2", "3:3", "4:99"}));
    EXPECT_EQ(tableBadges(practice, "AGENDA2"),
              (std::vector<std::string>{"1:3", "2:1", "3:2", "4:2"}));
    // The log follows the patients in key order and, within each patient, the tables in list
    // order. 7>2 appears twice for AGENDA2 because the trigger fires once per row, not once per
    // statement.
    EXPECT_EQ(
        practice.config("select TABLE_NAME || ' ' || OLD_BADGE || '>' || NEW_BADGE from "
                        "UPDATE_LOG order by N"),
        (std::vector<std::string>{"AGENDA1 105>1", "AGENDA2 105>1", "AGENDA1 7>2", "AGENDA2 7>2",
                                  "AGENDA2 7>2", "AGENDA1 33>3", "AGENDA2 33>3"}));
    // A commit between every two statements: each statement's rows were written in a
    // transaction of their own (commit with retaining moves to a new one).
    std::set<std::string> distinct;
    for (const std::string& tx : practice.config("select distinct TX from UPDATE_LOG")) {
        distinct.insert(tx);
    }
    // Seven rows were logged but there are six transactions: three codes times two tables, with
    // the two AGENDA2 rows of code 7 sharing one. Seven would mean a commit per row, three a
    // commit per patient.
    EXPECT_EQ(distinct.size(), 6u);
    EXPECT_EQ(window.progress, (std::vector<std::string>{"Ultimo Numero utilizzato: 1",
                                                         "Ultimo Numero utilizzato: 2",
                                                         "Ultimo Numero utilizzato: 3"}));
    EXPECT_EQ(window.ends, std::vector<std::string>{"Finito!"});
}

TEST(RenumberingRun, AnswerOtherThanYesChangesNothing) {
    PracticeFixture practice(threePatients(),
                             configSql({"T=AGENDA1"}, {"AGENDA1"}, appointment("AGENDA1", 1, "7")));
    practice.open();
    ScriptedInteraction window;
    window.answer = false;
    practice.run(window);
    // The question was put once, so the untouched rows below result from the answer and not from a
    // run that ended before asking.
    EXPECT_EQ(window.confirmations, 1);
    EXPECT_TRUE(window.progress.empty());
    EXPECT_TRUE(window.ends.empty());
    EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:105", "20:7", "25:7", "30:33"}));
    EXPECT_EQ(tableBadges(practice, "AGENDA1"), std::vector<std::string>{"1:7"});
}

TEST(RenumberingRun, EmptyRegisterEndsAtOnce) {
    // The only row has CLI_FOR 1, so the table is not empty but there is nobody to number. The run
    // still has to report its end.
    PracticeFixture practice(patientInsertSql(1, 1, "5"), configSql({}, {}, ""));
    practice.open();
    ScriptedInteraction window;
    practice.run(window);
    EXPECT_TRUE(window.progress.empty());
    EXPECT_EQ(window.ends, std::vector<std::string>{"Finito!"});
}

TEST(RenumberingRun, AppointmentRowsChangeOnceEvenWhenANewCodeEqualsALaterOldCode) {
    // First record 20 -> 1, second 1 -> 2, third 2 -> 3; a fourth shares the old code
    // 20 with the first, whose rows therefore stay with the first.
    PracticeFixture practice(
        patientInsertSql(1, 0, "20") + patientInsertSql(2, 0, "1") + patientInsertSql(3, 0, "2") +
            patientInsertSql(4, 0, "20"),
        configSql({"A=AGENDA1"}, {"AGENDA1"},
                  appointment("AGENDA1", 1, "20") + appointment("AGENDA1", 2, "1") +
                      appointment("AGENDA1", 3, "2") + appointment("AGENDA1", 4, "20") +
                      appointment("AGENDA1", 5, "1")));
    practice.open();
    ScriptedInteraction window;
    practice.run(window);
    EXPECT_EQ(practice.badges(), (std::vector<std::string>{"1:1", "2:2", "3:3", "4:4"}));
    // Rows 1 and 4 take code 1 from the first patient. When the second patient's old code 1 is
    // then replaced by 2, only rows 2 and 5 may follow. The fourth patient gets code 4 but no row,
    // as both rows with 20 are already taken.
    EXPECT_EQ(tableBadges(practice, "AGENDA1"),
              (std::vector<std::string>{"1:1", "2:2", "3:3", "4:1", "5:2"}));
    // One change for each of the five rows. Updating by code alone would log 2, then 4, then 5
    // changes, eleven in all, and leave all the rows at 3.
    EXPECT_EQ(practice.config("select count(*) from UPDATE_LOG"), std::vector<std::string>{"5"});

    // A second run gives the same codes and moves no appointment.
    practice.open();
    ScriptedInteraction again;
    practice.run(again);
    EXPECT_EQ(practice.badges(), (std::vector<std::string>{"1:1", "2:2", "3:3", "4:4"}));
    EXPECT_EQ(tableBadges(practice, "AGENDA1"),
              (std::vector<std::string>{"1:1", "2:2", "3:3", "4:1", "5:2"}));
}

TEST(RenumberingRun, ListEntriesThatAreNoTableOrNoPlainNameArePassedOverSilently) {
    // Each entry fails in its own way: A names no table, C has a space, D a quote and a comment
    // mark, E is empty, G is a table without BADGE and H starts with a digit. Only B, and F in
    // another letter case, lead to AGENDA1. One bad entry must not stop the good ones.
    PracticeFixture practice(
        patientInsertSql(1, 0, "7") + patientInsertSql(2, 0, nullptr),
        configSql({"A=NO_SUCH_TABLE", "B=AGENDA1", "C=AGENDA 2", "D=AGENDA1'--", "E=", "F=agenda1",
                   "G=NOBADGE", "H=1AGENDA"},
                  {"AGENDA1"},
                  "create table NOBADGE (ID integer);\n" + appointment("AGENDA1", 1, "7") +
                      appointment("AGENDA1", 2, "") + appointment("AGENDA1", 3, nullptr) +
                      appointment("AGENDA1", 4, "7")));
    practice.open();
    ScriptedInteraction window;
    practice.run(window);
    EXPECT_EQ(window.ends, std::vector<std::string>{"Finito!"});
    // The NULL code is the empty text: rows with '' follow it, rows with NULL do not.
    EXPECT_EQ(tableBadges(practice, "AGENDA1"),
              (std::vector<std::string>{"1:1", "2:2", "3:<null>", "4:1"}));
    // The same table twice (in another letter case) finds nothing left the second time.
    EXPECT_EQ(practice.config("select count(*) from UPDATE_LOG"), std::vector<std::string>{"3"});
}

TEST(RenumberingRun, ClearedCheckBoxTouchesOnlyThePatients) {
    PracticeFixture practice(threePatients(),
                             configSql({"A=AGENDA1"}, {"AGENDA1"}, appointment("AGENDA1", 1, "7")));
    practice.open();
    ScriptedInteraction window;
    window.appointments = false;
    practice.run(window);
    EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:1", "20:2", "25:7", "30:3"}));
    // Patient 20 now has code 2 while its appointment still says 7: with the box cleared, the link
    // between the two is knowingly left behind.
    EXPECT_EQ(tableBadges(practice, "AGENDA1"), std::vector<std::string>{"1:7"});
    EXPECT_EQ(window.ends, std::vector<std::string>{"Finito!"});
}

// While the run works, the patients and the appointment tables are reserved: another
// client can read them, and its bookings, changes and deletions fail there at once,
// whatever code they use, instead of landing on the wrong patient.
TEST(RenumberingRun, OtherClientsCanReadButNotWriteWhileTheRunWorks) {
    PracticeFixture practice(
        patientInsertSql(1, 0, "30") + patientInsertSql(2, 0, "1") + patientInsertSql(3, 0, "40"),
        configSql({"A=AGENDA1"}, {"AGENDA1"},
                  appointment("AGENDA1", 1, "30") + appointment("AGENDA1", 2, "1") +
                      appointment("AGENDA1", 3, "1") + appointment("AGENDA1", 4, "40")));
    practice.open();
    ScriptedInteraction window;
    // These are attachments of their own, separate from the fixture's, so their statements meet
    // the run's reservation as another program's would.
    auto other = testing_support::makeConnection(practice.configPath);
    other->setConnected(true);
    auto otherPatients = testing_support::makeConnection(practice.patientsPath, 1);
    otherPatients->setConnected(true);
    // The codes cover different moments of the run: '1' and '40' are old codes still to be
    // replaced, '2' is a new code not yet handed out, and '9' plays no part. All must fail alike,
    // because the reservation covers the table and not particular codes.
    const std::vector<std::pair<db::Connection*, const char*>> writes = {
        {other.get(), "delete from AGENDA1 where ID = 2"},
        {other.get(), "insert into AGENDA1 (ID, BADGE) values (5, '1')"},
        {other.get(), "insert into AGENDA1 (ID, BADGE) values (6, '40')"},
        {other.get(), "update AGENDA1 set BADGE = '2' where ID = 3"},
        {otherPatients.get(), "update ANAGRAFICA set BADGE = '9' where CODICE_CLIENTE = 3"},
    };
    std::vector<std::string> refused;
    std::string readDuringTheRun;
    window.onProgress = [&](const std::string& text) {
        // Acting on the first message only means that one patient is done and two are still to
        // come, so the writes fall in the middle of the run.
        if (text != "Ultimo Numero utilizzato: 1") {
            return;
        }
        for (const auto& [connection, sql] : writes) {
            db::Transaction transaction(*connection);
            transaction.start();
            db::SqlStatement statement(*connection, transaction);
            statement.setText(sql);
            try {
                statement.execute();
                ADD_FAILURE() << sql << ": written during the run";
            } catch (const db::DatabaseError& error) {
                // The error must be a lock conflict; a failure for another reason, such as a
                // mistake in the SQL, would prove nothing about the reservation.
                EXPECT_TRUE(error.hasStatusCode(isc_lock_conflict)) << sql << ": " << error.what();
                refused.emplace_back(sql);
            }
            transaction.rollback();
        }
        readDuringTheRun = testing_support::queryRows(*other, "select count(*) from AGENDA1")[0];
    };
    practice.run(window);
    // This also shows that the callback really ran: had the progress text not matched, no write
    // would have been tried and the list would be empty.
    EXPECT_EQ(refused.size(), writes.size());
    EXPECT_EQ(readDuringTheRun, "4");
    EXPECT_EQ(window.ends, std::vector<std::string>{"Finito!"});
    EXPECT_EQ(tableBadges(practice, "AGENDA1"),
              (std::vector<std::string>{"1:1", "2:2", "3:2", "4:3"}));
    // The reservation ends with the run.
    testing_support::queryRows(*other, "select count(*) from AGENDA1");
    db::Transaction after(*other);
    after.start();
    db::SqlStatement insert(*other, after);
    // The same insert that was refused during the run. It passes now with nothing changed but the
    // end of the run.
    insert.setText("insert into AGENDA1 (ID, BADGE) values (5, '1')");
    insert.execute();
    after.commit();
}

// A table that another client is writing cannot be reserved: the run is refused
// before any change, naming the table, and runs once the other client is done.
TEST(RenumberingRun, ATableAnotherClientWritesRefusesTheRunNamingIt) {
    struct Case {
        const char* table;
        bool patients;
        const char* update;
    };
    // Neither update touches BADGE. The run must be refused because the table is in use, even
    // though no code is in dispute, and this holds for either database.
    for (const Case& c :
         {Case{"ANAGRAFICA", true, "update ANAGRAFICA set NOME = 'x' where CODICE_CLIENTE = 20"},
          Case{"AGENDA1", false, "update AGENDA1 set NOTE = 'x' where ID = 2"}}) {
        SCOPED_TRACE(c.table);
        PracticeFixture practice(threePatients(), configSql({"A=AGENDA1"}, {"AGENDA1"},
                                                            appointment("AGENDA1", 1, "105") +
                                                                appointment("AGENDA1", 2, "7")));
        practice.open();
        testing_support::RowHolder holder(c.patients ? practice.patientsPath : practice.configPath,
                                          c.update, c.patients ? 1 : 3);
        ScriptedInteraction window;
        const std::string message =
            thrownMessage<renumbering::RunRefused>([&] { practice.run(window); });
        EXPECT_NE(message, "") << "the run went on beside another client's write";
        EXPECT_NE(message.find(std::string("La tabella ") + c.table), std::string::npos) << message;
        EXPECT_NE(message.find("nessun codice è stato cambiato"), std::string::npos) << message;
        EXPECT_TRUE(window.progress.empty());
        // The register is still open and not left in the middle of an edit, so the user can go on,
        // and the second run below needs no reopening.
        EXPECT_EQ(practice.patientRegister.state(), db::DataSet::State::Browse);
        // The other client must let go before the second run, which would otherwise be refused in
        // the same way.
        holder.release();
        EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:105", "20:7", "25:7", "30:33"}));
        ScriptedInteraction again;
        practice.run(again);
        EXPECT_EQ(again.ends, std::vector<std::string>{"Finito!"});
        EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:1", "20:2", "25:7", "30:3"}));
        EXPECT_EQ(tableBadges(practice, "AGENDA1"), (std::vector<std::string>{"1:1", "2:2"}));
    }
}

// A pair half converted by a run whose journal no database holds: the first patients
// hold 1, 2... and a later one still holds one of those as its old code. A fresh run
// would give it the appointments of the patient who has that code now.
TEST(RenumberingRun, AHalfConvertedPairWithoutAJournalIsRefusedBeforeAnyChange) {
    // Patients 10 and 20 already hold their new codes, while 30 still has "1" as its old one, so
    // appointment 1 could belong to 10 or to 30. The shared code 20 in the earlier test is
    // different: there it was not yet anyone's new code, and that run goes ahead.
    PracticeFixture practice(
        patientInsertSql(10, 0, "1") + patientInsertSql(20, 0, "2") + patientInsertSql(30, 0, "1") +
            patientInsertSql(40, 0, "8"),
        configSql({"A=AGENDA1"}, {"AGENDA1"},
                  appointment("AGENDA1", 1, "1") + appointment("AGENDA1", 2, "2")));
    practice.open();
    ScriptedInteraction window;
    const std::string message =
        thrownMessage<renumbering::RunRefused>([&] { practice.run(window); });
    EXPECT_NE(message, "") << "a fresh run started on a half-converted pair";
    EXPECT_NE(message.find("CODICE_CLIENTE 30 ha ancora il codice \"1\", come CODICE_CLIENTE 10"),
              std::string::npos)
        << message;
    EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:1", "20:2", "30:1", "40:8"}));
    EXPECT_EQ(tableBadges(practice, "AGENDA1"), (std::vector<std::string>{"1:1", "2:2"}));
}

TEST(RenumberingRun, CodeTooWideForABadgeColumnIsRefusedBeforeAnyChange) {
    struct Case {
        std::map<std::string, std::string> anagrafica;
        std::string appointmentBadge;
        std::string named;
    };
    // Each case narrows one column and leaves the other wide enough, so the message must name the
    // right table. The narrow column is once in the patients database and twice in the
    // configuration, by length and by numeric range.
    const std::vector<Case> cases = {
        {{{"BADGE", "varchar(1)"}}, "varchar(20)", "ANAGRAFICA è larga 1 caratteri"},
        {{}, "char(1)", "AGENDA1 è larga 1 caratteri"},
        // Stored as SMALLINT: four decimals leave room for 3.2767 at most.
        {{}, "numeric(4,4)", "AGENDA1 contiene numeri fino a 3"},
    };
    for (const Case& c : cases) {
        std::string patients;
        // Ten patients are the fewest that need a code of two digits. Their old code is a single
        // character so that it fits even the varchar(1) column.
        for (int i = 1; i <= 10; ++i) {
            patients += patientInsertSql(i, 0, "x");
        }
        // configSql gets no tables here, since AGENDA1 needs the column type of the case. Its one
        // row has a null BADGE, valid for text and numbers alike, so the refusal cannot come from
        // stored data.
        PracticeFixture practice(
            patients,
            configSql({"A=AGENDA1"}, {}, "") + "create table AGENDA1 (ID integer, BADGE " +
                c.appointmentBadge + ");\ninsert into AGENDA1 values (1, null);\n",
            c.anagrafica);
        practice.open();
        ScriptedInteraction window;
        const std::string message =
            thrownMessage<renumbering::RunRefused>([&] { practice.run(window); });
        ASSERT_NE(message, "") << "a code wider than its column was accepted";
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
        // The highest code is the one named, even for numeric(4,4), where 4 would already be too
        // large.
        EXPECT_NE(message.find("\"10\""), std::string::npos) << message;
        EXPECT_TRUE(window.progress.empty());
        EXPECT_EQ(practice.patients("select count(*) from ANAGRAFICA where BADGE = 'x'"),
                  std::vector<std::string>{"10"});
    }
}

TEST(RenumberingRun, ListThatDoesNotBelongToTheOpenConfigurationIsRefusedBeforeAnyChange) {
    PracticeFixture practice(threePatients(),
                             configSql({"A=AGENDA1"}, {"AGENDA1"}, appointment("AGENDA1", 1, "7")));
    practice.open();
    // Reopened without loading the list again, as after an opening that stopped
    // at the settings data set.
    practice.configConnection.setConnected(false);
    practice.settings.open();
    ScriptedInteraction window;
    // The connection is open again but the list was loaded under the earlier one, so it may not
    // describe this database. The second attempt, with the connection closed, must fail with the
    // same error.
    EXPECT_THROW(practice.run(window), renumbering::AppointmentUpdateError);
    practice.configConnection.setConnected(false);
    EXPECT_THROW(practice.run(window), renumbering::AppointmentUpdateError);
    EXPECT_TRUE(window.progress.empty());
    EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:105", "20:7", "25:7", "30:33"}));

    // Without the appointment update the same run goes ahead.
    window.appointments = false;
    practice.run(window);
    EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:1", "20:2", "25:7", "30:3"}));
}

TEST(RenumberingRun, ClosedRegisterFailsBeforeAnythingChanges) {
    PracticeFixture practice(threePatients(), configSql({}, {}, ""));
    // practice.open() is left out on purpose. The one confirmation counted below shows that the
    // question comes before the closed register is noticed.
    ScriptedInteraction window;
    EXPECT_THROW(practice.run(window), db::DatabaseError);
    EXPECT_EQ(window.confirmations, 1);
    EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:105", "20:7", "25:7", "30:33"}));
}

}  // namespace
