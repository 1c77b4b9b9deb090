// A user who may only read the patients' table, on a server of its own: the register
// opens and reads, but cannot be edited, a run stops at its first patient, and
// nothing is written.
#include <gtest/gtest.h>
#include <ibase.h>

#include <memory>
#include <string>
#include <vector>

#include "database/connection.h"
#include "database/data_set.h"
#include "database/database_error.h"
#include "database/patient_register.h"
#include "database/sql_statement.h"
#include "database/transaction.h"
#include "renumbering/records/run_row.h"
#include "renumbering/run/renumbering_run.h"
#include "renumbering/run/run_check.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/practice_fixture.h"
#include "support/test_server.h"

namespace {

constexpr const char* kReader = "LETTORE";
constexpr const char* kReaderPassword = "sololettura";

// Two patients, and the reader with the right to select from their table only, or
// also the rights given.
std::string patientsWithReader(testing_support::TestServer& server,
                               const std::string& rights = "select") {
    return server.url(server.createDatabase(
        "patients.fdb", testing_support::anagraficaTableSql() +
                            testing_support::patientInsertSql(10, 0, "3") +
                            testing_support::patientInsertSql(20, 0, "7") + "create user " +
                            kReader + " password '" + kReaderPassword + "';\n" + "grant " + rights +
                            " on ANAGRAFICA to " + kReader + ";\n"));
}

// The configuration database of the reader's practice: AG1 with two rows, and the
// SQL given.
std::string readersConfig(testing_support::TestServer& server,
                          const std::vector<std::string>& agenda, const std::string& sql) {
    return server.url(server.createDatabase(
        "config.fdb",
        "create table IMPOSTAZIONI (IMPOSTAZIONI blob sub_type text);\n"
        "insert into IMPOSTAZIONI values (" +
            testing_support::sqlLiteral(testing_support::settingsText(agenda)) +
            ");\n"
            "create table AG1 (ID integer not null primary key, BADGE varchar(20));\n"
            "insert into AG1 values (1, '7');\n"
            "insert into AG1 values (2, '3');\n" +
            sql));
}

std::vector<std::string> readerCredentials() {
    return {std::string("user_name=") + kReader, std::string("password=") + kReaderPassword};
}

TEST(SelectOnlyUserTest, OpensTheRegisterButCannotEditIt) {
    testing_support::TestServer server;
    const std::string database = patientsWithReader(server);
    const std::vector<std::string> before = testing_support::queryRows(
        database, "select CODICE_CLIENTE, BADGE from ANAGRAFICA order by 1", 1);
    ASSERT_EQ(before, (std::vector<std::string>{"10|3", "20|7"}));

    db::Connection connection(1);
    connection.setDatabaseName(database);
    connection.setParams(readerCredentials());
    db::Transaction transaction(connection);
    db::DataSet patients("IBDataSet1", connection, transaction);
    db::configurePatientRegister(patients);
    int posts = 0;
    patients.afterPost = [&](db::DataSet&) {
        ++posts;
        transaction.commitRetaining();
    };

    patients.open();
    std::vector<std::string> read;
    for (; !patients.eof(); patients.next()) {
        read.push_back(patients.fieldAsText("CODICE_CLIENTE") + "|" +
                       patients.fieldAsText("BADGE"));
    }
    EXPECT_EQ(read, before);
    // Reading the row again needs only the right to read.
    patients.first();
    EXPECT_TRUE(patients.refreshCurrentRow(false));

    // The write statements were refused at prepare for lack of rights; the register
    // then knows it cannot write before it tries.
    try {
        patients.edit();
        ADD_FAILURE() << "the register went into edit mode";
    } catch (const db::DatabaseError& error) {
        EXPECT_EQ(error.kind(), db::DatabaseError::Kind::Client);
        EXPECT_STREQ(error.what(), "IBDataSet1: Cannot update this dataset");
    }
    EXPECT_EQ(patients.state(), db::DataSet::State::Browse);
    EXPECT_EQ(posts, 0);
    // The same statement sent by hand gets the server's refusal.
    db::SqlStatement update(connection, transaction);
    update.setText("update ANAGRAFICA set BADGE = '1' where CODICE_CLIENTE = 10");
    try {
        update.execute();
        ADD_FAILURE() << "the update was accepted";
    } catch (const db::DatabaseError& error) {
        EXPECT_TRUE(error.hasStatusCode(isc_no_priv)) << error.what();
        EXPECT_NE(
            std::string(error.what()).find("no permission for UPDATE access to TABLE ANAGRAFICA"),
            std::string::npos)
            << error.what();
    }
    connection.setConnected(false);
    EXPECT_EQ(testing_support::queryRows(
                  database, "select CODICE_CLIENTE, BADGE from ANAGRAFICA order by 1", 1),
              before);
}

TEST(SelectOnlyUserTest, RunIsRefusedNamingTheMissingRightAndChangesNeitherDatabase) {
    testing_support::TestServer server;
    // May change the patients, but not create the run's table.
    const std::string patients = patientsWithReader(server, "select, update");
    const std::string config = readersConfig(server, {"A=AG1"}, "");
    testing_support::PracticeFixture practice(testing_support::PracticeFixture::Existing{},
                                              patients, config);
    practice.patientsConnection.setParams(readerCredentials());
    practice.open();
    testing_support::ScriptedInteraction answers;
    std::string message = "no error";
    try {
        practice.run(answers);
    } catch (const std::exception& error) {
        message = error.what();
    }
    // The run records itself in a table of its own before any change; the reader may
    // not create it, and the message says which right is missing.
    EXPECT_NE(message.find("CREATE TABLE"), std::string::npos) << message;
    EXPECT_NE(message.find("PROJECT1_RUN"), std::string::npos) << message;
    EXPECT_NE(message.find("nessun codice è stato cambiato"), std::string::npos) << message;
    EXPECT_EQ(answers.questions.size(), 1U);
    EXPECT_TRUE(answers.ends.empty());
    EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:3", "20:7"}));
    EXPECT_EQ(practice.config("select ID, BADGE from AG1 order by 1"),
              (std::vector<std::string>{"1|7", "2|3"}));
}

// Tables the run could not write are found by the check and refuse the run before
// any change, instead of stopping it at its first patient every time: one the user
// may only read, and a view that cannot be updated.
TEST(SelectOnlyUserTest, TablesTheRunCannotWriteFailTheCheckAndRefuseTheRun) {
    testing_support::TestServer server;
    const std::string patients = patientsWithReader(server, "select, update");
    const std::string config = readersConfig(
        server, {"A=AG1", "B=AGV"},
        "create table AG2 (ID integer not null primary key, BADGE varchar(20));\n"
        "create view AGV (ID, BADGE) as select AG1.ID, AG2.BADGE from AG1 join AG2 on AG2.ID "
        "= AG1.ID;\n" +
            std::string("grant select on AG1 to ") + kReader + ";\n" +
            "grant select on IMPOSTAZIONI to " + kReader + ";\n" +
            "grant select, update on AGV to " + kReader + ";\n");
    testing_support::PracticeFixture practice(testing_support::PracticeFixture::Existing{},
                                              patients, config);
    practice.patientsConnection.setParams(readerCredentials());
    practice.configConnection.setParams(readerCredentials());
    practice.open();

    const renumbering::RunCheck check =
        renumbering::checkRun(practice.databases.runComponents(practice.journalFolder()), true);
    const std::vector<std::string> refusals = check.plan.refusalMessages();
    ASSERT_EQ(refusals.size(), 2U);
    EXPECT_NE(refusals[0].find("AG1"), std::string::npos) << refusals[0];
    EXPECT_NE(refusals[0].find("permesso UPDATE"), std::string::npos) << refusals[0];
    EXPECT_NE(refusals[1].find("AGV"), std::string::npos) << refusals[1];
    EXPECT_NE(refusals[1].find("vista di sola lettura"), std::string::npos) << refusals[1];
    EXPECT_NE(renumbering::checkReportText(check).find("verrebbe rifiutata"), std::string::npos);

    testing_support::ScriptedInteraction answers;
    EXPECT_THROW(practice.run(answers), renumbering::RunRefused);
    EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:3", "20:7"}));
    EXPECT_EQ(practice.config("select ID, BADGE from AG1 order by 1"),
              (std::vector<std::string>{"1|7", "2|3"}));
}

// An interrupted run whose journal holds a table the user may no longer write is
// refused with the way forward; once its entry is taken out of the list, the run
// completes the other tables and that table's rows keep their codes.
TEST(SelectOnlyUserTest, InterruptedRunWithATableItCannotWriteCompletesTheOthersOnceItIsUnlisted) {
    testing_support::TestServer server;
    const std::string reader = kReader;
    const std::string runTable = renumbering::runTableSql() + ";\n" +
                                 "grant select, insert, update, delete on PROJECT1_RUN to " +
                                 reader + ";\n";
    const std::string patients = patientsWithReader(server, "select, update");
    server.executeSql(server.dataDir() / "patients.fdb", runTable);
    const std::string config =
        readersConfig(server, {"A=AG1", "B=AG2"},
                      "create table AG2 (ID integer not null primary key, BADGE varchar(20));\n"
                      "insert into AG2 values (1, '7');\n"
                      "insert into AG2 values (2, '3');\n" +
                          runTable + "grant select on IMPOSTAZIONI to " + reader + ";\n" +
                          "grant select, update on AG1 to " + reader + ";\n" +
                          "grant select, update on AG2 to " + reader + ";\n");
    testing_support::PracticeFixture practice(testing_support::PracticeFixture::Existing{},
                                              patients, config);
    practice.patientsConnection.setParams(readerCredentials());
    practice.configConnection.setParams(readerCredentials());
    practice.open();
    testing_support::ScriptedInteraction first;
    first.stopAfter = 1;  // patient 10 (3 -> 1) and its rows are done
    practice.run(first);
    ASSERT_TRUE(first.ends.empty());

    server.executeSql(server.dataDir() / "config.fdb",
                      "revoke update on AG2 from " + reader + ";\n");
    practice.open();
    testing_support::ScriptedInteraction refused;
    try {
        practice.run(refused);
        ADD_FAILURE() << "the run was not refused";
    } catch (const renumbering::RunRefused& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("AG2"), std::string::npos) << message;
        EXPECT_NE(message.find("togliere la sua voce dall'elenco [Agenda]"), std::string::npos)
            << message;
    }
    EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:1", "20:7"}));

    server.executeSql(server.dataDir() / "config.fdb",
                      "update IMPOSTAZIONI set IMPOSTAZIONI = " +
                          testing_support::sqlLiteral(testing_support::settingsText({"A=AG1"})) +
                          ";\n");
    practice.open();
    testing_support::ScriptedInteraction completed;
    practice.run(completed);
    EXPECT_EQ(completed.ends.size(), 1U);
    EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:1", "20:2"}));
    EXPECT_EQ(practice.config("select ID, BADGE from AG1 order by 1"),
              (std::vector<std::string>{"1|2", "2|1"}));
    // Patient 10's rows were carried before the interruption; patient 20's keep 7.
    EXPECT_EQ(practice.config("select ID, BADGE from AG2 order by 1"),
              (std::vector<std::string>{"1|7", "2|1"}));
}

}  // namespace
