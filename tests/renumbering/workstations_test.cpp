// A practice is several workstations on one server. Each workstation here is a
// process of its own with a data folder of its own; the run's state lives in the
// databases, so whichever workstation runs next completes a run another began, a run
// at work is never joined by a second, and a copy's run stays with the copy.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/db_helpers.h"
#include "support/fault_client/fault_client.h"
#include "support/fault_client/fault_client_paths.h"
#include "support/firebird_tools.h"
#include "support/practice_sql.h"
#include "support/server_pair.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ChildResult;
using testing_support::TestServer;

using testing_support::kFirstTablesCommit;
using testing_support::kSecondPatientsCommit;
const std::vector<std::string>& kPatients = testing_support::kThreePatientsConverted;
const std::vector<std::string>& kRows = testing_support::kFiveRowsConverted;

std::vector<std::string> faultAt(const char* entry, int at, const char* action) {
    return {std::string(fault_client::kEntryVariable) + "=" + entry,
            std::string(fault_client::kAtVariable) + "=" + std::to_string(at),
            std::string(fault_client::kActionVariable) + "=" + action};
}

struct Practice {
    Practice() { testing_support::createThreePatientPair(server); }

    std::string url(const std::string& file) const { return server.url(file); }
    // One workstation's run: its own data folder, the pair given by file names.
    ChildResult run(const std::string& workstation, const std::vector<std::string>& fault = {},
                    const std::string& patients = "Pazienti.fdb",
                    const std::string& config = "Agenda.fdb") const {
        return testing_support::runChild(RUN_DRIVER,
                                         {testing_support::faultClientLibrary(), url(patients),
                                          url(config), folder(workstation).string(), "1"},
                                         fault);
    }
    fs::path folder(const std::string& workstation) const { return dir.path() / workstation; }
    // A run that hangs between patient 10 and its appointments, holding its lock,
    // until it is continued.
    ChildResult runHangingAtFirstTables(const std::string& workstation) const {
        return run(workstation,
                   faultAt("isc_commit_retaining", kFirstTablesCommit, fault_client::kStopBefore));
    }
    // Whether patient 10 got its new code within 30 s.
    bool firstPatientDone() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (patients().front() != "10:1" && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return patients().front() == "10:1";
    }

    std::vector<std::string> rows(const std::string& file, const std::string& sql) const {
        return testing_support::queryRows(url(file), sql);
    }
    std::vector<std::string> patients(const std::string& file = "Pazienti.fdb") const {
        return rows(file, "select CODICE_CLIENTE || ':' || BADGE from ANAGRAFICA order by 1");
    }
    std::vector<std::string> appointments(const std::string& file = "Agenda.fdb") const {
        return rows(file, "select ID || ':' || BADGE from AG1 order by ID");
    }
    void copyPair(const std::string& suffix) const {
        for (const char* name : {"Pazienti", "Agenda"}) {
            fs::copy_file(server.dataDir() / (std::string(name) + ".fdb"),
                          server.dataDir() / (std::string(name) + suffix + ".fdb"));
        }
    }

    TestServer server;
    testing_support::TempDir dir;
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Workstations, StoppedOnOneThenRunOnAnotherThenOnTheFirst) {
    for (const char* action : {fault_client::kLockConflict, fault_client::kKillAfter}) {
        SCOPED_TRACE(action);
        const Practice practice;
        const ChildResult a =
            practice.run("A", faultAt("isc_commit_retaining", kSecondPatientsCommit, action));
        ASSERT_FALSE(a.exitedWith(0)) << a.describe();
        // B has no journal of its own: the databases hold it.
        const ChildResult b = practice.run("B");
        ASSERT_TRUE(b.exitedWith(0)) << b.describe();
        EXPECT_TRUE(contains(b.out, "Una conversione precedente si è interrotta")) << b.out;
        EXPECT_TRUE(contains(b.out, "Era stata avviata il ")) << b.out;
        EXPECT_EQ(practice.patients(), kPatients);
        EXPECT_EQ(practice.appointments(), kRows);
        // A then finds a converted pair; its own copy of the journal is not used.
        const ChildResult again = practice.run("A");
        ASSERT_TRUE(again.exitedWith(0)) << again.describe();
        EXPECT_FALSE(contains(again.out, "si è interrotta")) << again.out;
        EXPECT_TRUE(contains(again.out, "non verrà usato e si può cancellare")) << again.out;
        EXPECT_EQ(practice.patients(), kPatients);
        EXPECT_EQ(practice.appointments(), kRows);
    }
}

TEST(Workstations, ARunAtWorkRefusesASecondOneAnywhere) {
    const Practice practice;
    // A hangs between a patient and its appointments, holding its lock.
    auto a = std::async(std::launch::async, [&] { return practice.runHangingAtFirstTables("A"); });
    // Also when an assertion ends the test early, so that A is not left stopped.
    const std::string marker = practice.folder("A").string();
    const auto continueA = [&] { testing_support::continueProcessWith("run_driver", marker); };
    const testing_support::ContinuedAtEnd continueAtEnd{"run_driver", marker};
    ASSERT_TRUE(practice.firstPatientDone());
    const ChildResult b = practice.run("B");
    EXPECT_TRUE(b.exitedWith(1)) << b.describe();
    EXPECT_TRUE(contains(b.out, "Una conversione è al lavoro su questi database")) << b.out;
    EXPECT_FALSE(contains(b.out, "question:")) << b.out;
    EXPECT_EQ(practice.patients(), (std::vector<std::string>{"10:1", "20:1", "30:2"}));
    EXPECT_EQ(practice.appointments(),
              (std::vector<std::string>{"1:3", "2:1", "3:2", "4:1", "5:99"}));
    // Another client books and changes appointments and patients meanwhile, with old
    // and new codes, in a process of its own: each write fails there, at once.
    for (const auto& [database, writes] :
         std::vector<std::pair<const char*, std::vector<const char*>>>{
             {"Agenda.fdb",
              {"insert into AG1 values (6, '1')", "insert into AG1 values (7, '3')",
               "update AG1 set BADGE = '2' where ID = 4", "delete from AG1 where ID = 5"}},
             {"Pazienti.fdb", {"update ANAGRAFICA set BADGE = '9' where CODICE_CLIENTE = 30"}}}) {
        std::string script = testing_support::isqlConnect(practice.url(database)) + "\n" +
                             "set transaction read committed no wait;\n";
        for (const char* write : writes) {
            script += std::string(write) + ";\n";
        }
        script += "rollback;\n";
        // isql without -bail: every statement is tried, each failure printed.
        const fs::path file = practice.dir.file("other-client.sql");
        std::ofstream(file, std::ios::trunc) << script;
        const ChildResult other = testing_support::runChild("isql-fb", {"-q", "-i", file.string()});
        const std::string printed = other.out + other.err;
        std::size_t conflicts = 0;
        for (std::size_t at = printed.find("lock conflict on no wait transaction");
             at != std::string::npos;
             at = printed.find("lock conflict on no wait transaction", at + 1)) {
            ++conflicts;
        }
        EXPECT_EQ(conflicts, writes.size()) << printed;
    }
    // A goes on and ends the run as if alone.
    continueA();
    const ChildResult done = a.get();
    EXPECT_TRUE(done.exitedWith(0)) << done.describe();
    EXPECT_EQ(practice.patients(), kPatients);
    EXPECT_EQ(practice.appointments(), kRows);
}

// A workstation that went silent in the middle of a run (its process stopped: the
// server keeps its attachments, as behind a cut network): the next one is refused,
// told since when the lock is held, by which attachment, and the command that ends it
// on the server. Carried out, the command lets the next run complete the first one.
TEST(Workstations, ASilentRunsAttachmentIsNamedWithTheCommandThatEndsIt) {
    const Practice practice;
    auto a = std::async(std::launch::async, [&] { return practice.runHangingAtFirstTables("A"); });
    const std::string marker = practice.folder("A").string();
    const auto continueA = [&] { testing_support::continueProcessWith("run_driver", marker); };
    const testing_support::ContinuedAtEnd continueAtEnd{"run_driver", marker};
    ASSERT_TRUE(practice.firstPatientDone());

    // Each refusal names one attachment of A's (its lock is in both databases); each is
    // ended as the message says, until B may run.
    std::size_t ended = 0;
    ChildResult b;
    for (int attempt = 0; attempt < 4; ++attempt) {
        b = practice.run("B");
        if (b.exitedWith(0)) {
            break;
        }
        ASSERT_TRUE(contains(b.out, "Una conversione è al lavoro su questi database")) << b.out;
        EXPECT_TRUE(contains(b.out, "tiene i database dal 20")) << b.out;
        EXPECT_TRUE(contains(b.out, "indirizzo 127.0.0.1/")) << b.out;
        EXPECT_TRUE(contains(b.out, "fino a circa 2 ore")) << b.out;
        EXPECT_TRUE(contains(b.out, "Nessun codice è stato cambiato")) << b.out;
        const std::string command = "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ";
        const std::size_t at = b.out.find(command);
        ASSERT_NE(at, std::string::npos) << b.out;
        const std::string id =
            b.out.substr(at + command.size(), b.out.find('"', at) - at - command.size());
        const std::string database =
            contains(b.out.substr(at), "collegato al database dei pazienti") ? "Pazienti.fdb"
                                                                             : "Agenda.fdb";
        testing_support::executeSql(
            practice.url(database),
            "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + id + ";\ncommit;\n");
        ++ended;
    }
    ASSERT_TRUE(b.exitedWith(0)) << b.describe();
    EXPECT_GE(ended, 1U);
    std::cout << "attachments_ended_by_hand: " << ended << "\n";
    EXPECT_TRUE(contains(b.out, "Una conversione precedente si è interrotta")) << b.out;
    EXPECT_EQ(practice.patients(), kPatients);
    EXPECT_EQ(practice.appointments(), kRows);
    // A, continued, finds its connections ended and changes nothing more.
    continueA();
    EXPECT_FALSE(a.get().exitedWith(0));
    EXPECT_EQ(practice.patients(), kPatients);
    EXPECT_EQ(practice.appointments(), kRows);
}

// A run that holds the reservation but has not recorded itself yet (stopped while it
// writes its record): a second run is refused by the reservation, and told that the
// holder is another conversion, not the practice's program.
TEST(Workstations, AReservationHeldByAnotherConversionSaysSo) {
    const Practice practice;
    auto a = std::async(std::launch::async, [&] {
        return practice.run("A", faultAt("isc_commit_retaining", 1, fault_client::kStopBefore));
    });
    const std::string marker = practice.folder("A").string();
    // A's process, once it stands stopped.
    const auto stoppedA = [&]() -> pid_t {
        const pid_t pid = testing_support::processWith("run_driver", marker);
        return testing_support::processStopped(pid) ? pid : 0;
    };
    const testing_support::ContinuedAtEnd continueAtEnd{"run_driver", marker};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (stoppedA() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(stoppedA(), 0);
    const ChildResult b = practice.run("B");
    EXPECT_TRUE(b.exitedWith(1)) << b.describe();
    EXPECT_TRUE(contains(b.out,
                         "Una conversione è al lavoro su questi database e tiene riservata "
                         "la tabella ANAGRAFICA del database dei pazienti"))
        << b.out;
    EXPECT_FALSE(contains(b.out, "Chiudere il programma dello studio")) << b.out;
    EXPECT_TRUE(contains(b.out,
                         "La conversione non è stata avviata e nessun codice è stato "
                         "cambiato"))
        << b.out;
    EXPECT_EQ(practice.patients(), (std::vector<std::string>{"10:3", "20:1", "30:2"}));
    ::kill(stoppedA(), SIGCONT);
    const ChildResult done = a.get();
    EXPECT_TRUE(done.exitedWith(0)) << done.describe();
    EXPECT_EQ(practice.patients(), kPatients);
    EXPECT_EQ(practice.appointments(), kRows);
}

TEST(Workstations, ACopysRunStaysWithTheCopy) {
    const Practice practice;
    practice.copyPair("-prova");
    // A trial run on the copy is cut short...
    const ChildResult trial = practice.run(
        "A", faultAt("isc_commit_retaining", kSecondPatientsCommit, fault_client::kKillAfter),
        "Pazienti-prova.fdb", "Agenda-prova.fdb");
    ASSERT_FALSE(trial.exitedWith(0)) << trial.describe();
    // ...appointments are booked on the live pair with the old codes...
    testing_support::queryRows(practice.url("Agenda.fdb"), "select count(*) from AG1");
    {
        auto connection = testing_support::makeConnection(practice.url("Agenda.fdb"));
        connection->setConnected(true);
        db::Transaction transaction(*connection);
        transaction.start();
        db::SqlStatement insert(*connection, transaction);
        insert.setText("insert into AG1 values (6, '1')");
        insert.execute();
        insert.setText("insert into AG1 values (7, '3')");
        insert.execute();
        transaction.commit();
    }
    // ...and the same user runs on the live pair: a fresh run, each booking with its
    // patient. The copy's journal, found by the same creation stamp, is not used.
    const ChildResult live = practice.run("A");
    ASSERT_TRUE(live.exitedWith(0)) << live.describe();
    EXPECT_FALSE(contains(live.out, "si è interrotta")) << live.out;
    EXPECT_TRUE(contains(live.out, "non verrà usato e si può cancellare")) << live.out;
    EXPECT_EQ(practice.patients(), kPatients);
    EXPECT_EQ(practice.appointments(),
              (std::vector<std::string>{"1:1", "2:2", "3:3", "4:2", "5:99", "6:2", "7:1"}));
    // The copy still holds its own run, and completes it.
    const ChildResult copy = practice.run("B", {}, "Pazienti-prova.fdb", "Agenda-prova.fdb");
    ASSERT_TRUE(copy.exitedWith(0)) << copy.describe();
    EXPECT_TRUE(contains(copy.out, "si è interrotta")) << copy.out;
    EXPECT_EQ(practice.patients("Pazienti-prova.fdb"), kPatients);
    EXPECT_EQ(practice.appointments("Agenda-prova.fdb"), kRows);
}

TEST(Workstations, AConfigurationPutBackFromBeforeTheRunIsRefused) {
    const Practice practice;
    practice.copyPair("-prima");
    const ChildResult a = practice.run(
        "A", faultAt("isc_commit_retaining", kSecondPatientsCommit, fault_client::kKillAfter));
    ASSERT_FALSE(a.exitedWith(0)) << a.describe();
    const std::vector<std::string> patients = practice.patients();
    for (const char* config : {"Agenda-prima.fdb"}) {
        const ChildResult b = practice.run("B", {}, "Pazienti.fdb", config);
        EXPECT_TRUE(b.exitedWith(1)) << b.describe();
        EXPECT_TRUE(contains(b.out, "non ne registra nessuna")) << b.out;
        EXPECT_EQ(practice.patients(), patients);
        EXPECT_EQ(practice.appointments(config),
                  (std::vector<std::string>{"1:3", "2:1", "3:2", "4:1", "5:99"}));
    }
    // With its own configuration database the run completes.
    const ChildResult b = practice.run("B");
    ASSERT_TRUE(b.exitedWith(0)) << b.describe();
    EXPECT_EQ(practice.patients(), kPatients);
    EXPECT_EQ(practice.appointments(), kRows);
}

}  // namespace
