// The practice's own program most likely starts its transactions with no parameters:
// concurrency, write, WAIT. Its writes to a reserved table then wait for the whole
// run. Here such clients are real isql-fb processes on a real server, queued while a
// run in a process of its own hangs in the middle; when the run ends, each write
// fails at its own client and nothing lands: both databases end as one run alone
// leaves them, row by row.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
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
const std::vector<std::string>& kPatients = testing_support::kThreePatientsConverted;
const std::vector<std::string>& kRows = testing_support::kFiveRowsConverted;
// The run hangs before a commit with retaining: with the appointment update, that of
// patient 10's appointments (patient 10 has its new code, 20 and 30 are not reached
// yet); without it, that of patient 20.
constexpr int kSecondPatientCommitAlone = 5;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct Practice {
    Practice() { testing_support::createThreePatientPair(server); }

    std::string url(const std::string& file) const { return server.url(file); }
    std::vector<std::string> rows(const std::string& file, const std::string& sql) const {
        return testing_support::queryRows(url(file), sql);
    }
    std::vector<std::string> patients() const {
        return rows("Pazienti.fdb",
                    "select CODICE_CLIENTE || ':' || BADGE from ANAGRAFICA order by 1");
    }
    std::vector<std::string> appointments() const {
        return rows("Agenda.fdb", "select ID || ':' || BADGE from AG1 order by ID");
    }
    // The run, hanging before the given commit with retaining until it is continued;
    // mode "undo=FILE" undoes a conversion instead.
    ChildResult run(bool appointmentUpdate, const std::string& mode = "") const {
        return testing_support::runChild(
            RUN_DRIVER,
            {testing_support::faultClientLibrary(), url("Pazienti.fdb"), url("Agenda.fdb"),
             (dir.path() / "run").string(),
             !mode.empty()       ? mode
             : appointmentUpdate ? "1"
                                 : "0"},
            {std::string(fault_client::kEntryVariable) + "=isc_commit_retaining",
             std::string(fault_client::kAtVariable) + "=" +
                 std::to_string(appointmentUpdate ? kFirstTablesCommit : kSecondPatientCommitAlone),
             std::string(fault_client::kActionVariable) + "=" + fault_client::kStopBefore},
            std::chrono::seconds(120));
    }
    // Another workstation's isql-fb: one transaction with the writes, then a commit.
    ChildResult client(const std::string& database, const std::string& transaction,
                       const std::string& write, const std::string& name) const {
        const fs::path file = dir.file(name + ".sql");
        std::ofstream(file, std::ios::trunc) << testing_support::isqlConnect(url(database)) << "\n"
                                             << transaction << write << ";\ncommit;\n";
        return testing_support::runChild("isql-fb", {"-q", "-i", file.string()}, {},
                                         std::chrono::seconds(120));
    }
    // Statements of the isql clients running now on a database.
    int waiting(const std::string& database) const {
        return std::stoi(rows(database,
                              "select count(*) from MON$STATEMENTS s join MON$ATTACHMENTS a"
                              " on a.MON$ATTACHMENT_ID = s.MON$ATTACHMENT_ID"
                              " where s.MON$STATE = 1 and a.MON$REMOTE_PROCESS like '%isql%'")
                             .front());
    }

    TestServer server;
    testing_support::TempDir dir;
};

// The run's process hangs stopped before the commit.
bool hanging(const fs::path& marker) {
    return testing_support::processStopped(
        testing_support::processWith("run_driver", marker.string()));
}

void continueRun(const fs::path& marker) {
    testing_support::continueProcessWith("run_driver", marker.string());
}

void waitFor(const std::function<bool()>& condition) {
    // Long enough for ten clients to connect on a loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

struct Write {
    const char* name;
    const char* database;
    const char* sql;
};

// What a practice's program does while a run goes on: bookings with old and new
// codes, appointments moved, and patient cards saved whole with the code read
// before the run reached them.
const std::vector<Write> kWrites = {
    {"InsertOldCodeOfPatientNotReached", "Agenda.fdb", "insert into AG1 values (6, '1')"},
    {"InsertStaleOldCodeOfPatientDone", "Agenda.fdb", "insert into AG1 values (7, '3')"},
    {"InsertNewCodeOfPatientDone", "Agenda.fdb", "insert into AG1 values (8, '1')"},
    {"MoveToCodeOfPatientNotReached", "Agenda.fdb", "update AG1 set BADGE = '2' where ID = 5"},
    {"MoveToStaleCodeOfPatientDone", "Agenda.fdb", "update AG1 set BADGE = '3' where ID = 2"},
    {"DeleteAnAppointment", "Agenda.fdb", "delete from AG1 where ID = 4"},
    {"CardSavedWholeOfPatientNotReached", "Pazienti.fdb",
     "update ANAGRAFICA set BADGE = '1', COGNOME = 'DA_ALTRA_POSTAZIONE' where CODICE_CLIENTE = "
     "20"},
    {"CardSavedWholeOfPatientDone", "Pazienti.fdb",
     "update ANAGRAFICA set BADGE = '3', COGNOME = 'DA_ALTRA_POSTAZIONE' where CODICE_CLIENTE = "
     "10"},
    {"NewPatientWithACodeInUse", "Pazienti.fdb",
     "insert into ANAGRAFICA (CODICE_CLIENTE, CLI_FOR, BADGE) values (40, 0, '2')"},
};

TEST(WaitingClients, EveryWriteMadeDuringARunFailsAtItsClientAndNothingLands) {
    const Practice practice;
    // Each kind in WAIT mode (isql's default transaction, as most programs'), one in
    // WAIT with a lock timeout longer than the wait, and one in NO WAIT. Made before
    // the guard that continues the run, so that a failed assertion lets the run end
    // first and the waiting clients with it, rather than wait for their timeout.
    struct Client {
        std::string name;
        std::future<ChildResult> result;
        const char* expected;
    };
    std::vector<Client> clients;
    clients.reserve(kWrites.size() + 1);
    auto run = std::async(std::launch::async, [&] { return practice.run(true); });
    const testing_support::ContinuedAtEnd continueAtEnd{"run_driver",
                                                        (practice.dir.path() / "run").string()};
    waitFor([&] { return hanging(practice.dir.path() / "run"); });
    ASSERT_EQ(practice.patients(), (std::vector<std::string>{"10:1", "20:1", "30:2"}));

    for (const Write& write : kWrites) {
        clients.push_back({write.name,
                           std::async(std::launch::async,
                                      [&practice, write] {
                                          return practice.client(write.database, "", write.sql,
                                                                 write.name);
                                      }),
                           "connection shutdown"});
    }
    clients.push_back({"LockTimeout",
                       std::async(std::launch::async,
                                  [&practice] {
                                      return practice.client(
                                          "Agenda.fdb", "set transaction wait lock timeout 100;\n",
                                          "insert into AG1 values (9, '2')", "timeout");
                                  }),
                       "connection shutdown"});
    waitFor([&] {
        return practice.waiting("Agenda.fdb") == 7 && practice.waiting("Pazienti.fdb") == 3;
    });
    ASSERT_EQ(practice.waiting("Agenda.fdb"), 7);
    ASSERT_EQ(practice.waiting("Pazienti.fdb"), 3);
    const ChildResult noWait =
        practice.client("Agenda.fdb", "set transaction read committed no wait;\n",
                        "insert into AG1 values (10, '2')", "nowait");
    EXPECT_TRUE(contains(noWait.out + noWait.err, "lock conflict on no wait transaction"))
        << noWait.describe();

    const auto continued = std::chrono::steady_clock::now();
    continueRun(practice.dir.path() / "run");
    const ChildResult done = run.get();
    ASSERT_TRUE(done.exitedWith(0)) << done.describe();
    // For the record: how long the rest of the run took, and the window between the
    // last look and the end of the reservation.
    std::cout << "rest of the run with 10 waiting writes: "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - continued).count()
              << " s; " << done.out.substr(done.out.find("unwatched seconds:")) << std::flush;
    EXPECT_TRUE(contains(done.out, "end: Finito!")) << done.out;
    EXPECT_TRUE(contains(done.out, "quelle modifiche NON sono state salvate")) << done.out;
    for (Client& client : clients) {
        SCOPED_TRACE(client.name);
        const ChildResult ended = client.result.get();
        EXPECT_TRUE(contains(ended.out + ended.err, client.expected)) << ended.describe();
    }
    // Nothing landed: the pair is as one run alone leaves it.
    EXPECT_EQ(practice.patients(), kPatients);
    EXPECT_EQ(practice.appointments(), kRows);
    EXPECT_EQ(
        practice.rows("Pazienti.fdb",
                      "select count(*) from ANAGRAFICA where COGNOME = 'DA_ALTRA_POSTAZIONE'"),
        std::vector<std::string>{"0"});
    // Each ended write is named, with its workstation and its statement, in the end
    // message and in the report.
    std::string report;
    for (const auto& entry : fs::directory_iterator(practice.dir.path() / "run")) {
        if (entry.path().extension() == ".csv") {
            std::ifstream in(entry.path(), std::ios::binary);
            report.assign((std::istreambuf_iterator<char>(in)), {});
        }
    }
    for (const Write& write : kWrites) {
        EXPECT_TRUE(contains(done.out, write.sql)) << write.sql << "\n" << done.out;
        EXPECT_TRUE(contains(report, write.sql)) << write.sql << "\n" << report;
    }
    EXPECT_TRUE(
        contains(report, "Modifica in attesa non salvata;la postazione 127.0.0.1 (isql-fb)"))
        << report;
}

// With the appointment update off, the appointment tables are not reserved: a write
// there goes through at once and is left alone, and only the patients' writes wait.
TEST(WaitingClients, WithoutTheAppointmentUpdateOnlyThePatientsWait) {
    const Practice practice;
    auto run = std::async(std::launch::async, [&] { return practice.run(false); });
    const testing_support::ContinuedAtEnd continueAtEnd{"run_driver",
                                                        (practice.dir.path() / "run").string()};
    waitFor([&] { return hanging(practice.dir.path() / "run"); });
    ASSERT_TRUE(hanging(practice.dir.path() / "run"));
    const ChildResult booking =
        practice.client("Agenda.fdb", "", "insert into AG1 values (6, '1')", "booking");
    EXPECT_TRUE(booking.exitedWith(0)) << booking.describe();
    auto card = std::async(std::launch::async, [&] {
        return practice.client("Pazienti.fdb", "",
                               "update ANAGRAFICA set BADGE = '1' where CODICE_CLIENTE = 20",
                               "card");
    });
    waitFor([&] { return practice.waiting("Pazienti.fdb") == 1; });
    ASSERT_EQ(practice.waiting("Pazienti.fdb"), 1);
    continueRun(practice.dir.path() / "run");
    const ChildResult done = run.get();
    ASSERT_TRUE(done.exitedWith(0)) << done.describe();
    const ChildResult ended = card.get();
    EXPECT_TRUE(contains(ended.out + ended.err, "connection shutdown")) << ended.describe();
    EXPECT_EQ(practice.patients(), kPatients);
    EXPECT_EQ(practice.appointments(),
              (std::vector<std::string>{"1:3", "2:1", "3:2", "4:1", "5:99", "6:1"}));
}

// The undo of a conversion lets go of its reservation the same way.
TEST(WaitingClients, AnUndoEndsTheWritesThatWaitOnIt) {
    const Practice practice;
    const ChildResult converted = testing_support::runChild(
        RUN_DRIVER, {testing_support::faultClientLibrary(), practice.url("Pazienti.fdb"),
                     practice.url("Agenda.fdb"), (practice.dir.path() / "run").string(), "1"});
    ASSERT_TRUE(converted.exitedWith(0)) << converted.describe();
    fs::path undoFile;
    for (const auto& entry : fs::directory_iterator(practice.dir.path() / "run")) {
        if (entry.path().extension() == ".annulla") {
            undoFile = entry.path();
        }
    }
    ASSERT_FALSE(undoFile.empty());
    auto undo = std::async(std::launch::async,
                           [&] { return practice.run(true, "undo=" + undoFile.string()); });
    const testing_support::ContinuedAtEnd continueAtEnd{"run_driver",
                                                        (practice.dir.path() / "run").string()};
    waitFor([&] { return hanging(practice.dir.path() / "run"); });
    ASSERT_TRUE(hanging(practice.dir.path() / "run"));
    // Booked with patient 20's new code, which the undo is taking back.
    auto booking = std::async(std::launch::async, [&] {
        return practice.client("Agenda.fdb", "", "insert into AG1 values (6, '2')", "booking");
    });
    waitFor([&] { return practice.waiting("Agenda.fdb") == 1; });
    ASSERT_EQ(practice.waiting("Agenda.fdb"), 1);
    continueRun(practice.dir.path() / "run");
    const ChildResult done = undo.get();
    ASSERT_TRUE(done.exitedWith(0)) << done.describe();
    const ChildResult ended = booking.get();
    EXPECT_TRUE(contains(ended.out + ended.err, "connection shutdown")) << ended.describe();
    EXPECT_EQ(practice.patients(), (std::vector<std::string>{"10:3", "20:1", "30:2"}));
    EXPECT_EQ(practice.appointments(),
              (std::vector<std::string>{"1:3", "2:1", "3:2", "4:1", "5:99"}));
}

}  // namespace
