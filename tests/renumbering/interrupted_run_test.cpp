// A run cut short at any call of the client library (killed, or failing as a held
// row, a lost server or a full disk would make it fail), then run again, must leave
// both databases exactly as one uninterrupted run does.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "renumbering/records/undo_data.h"
#include "renumbering/records/undo_file_writer.h"
#include "renumbering/run/renumbering_run.h"
#include "support/child_process.h"
#include "support/db_helpers.h"
#include "support/fault_client/fault_client.h"
#include "support/fault_client/fault_client_paths.h"
#include "support/firebird_tools.h"
#include "support/practice_fixture.h"
#include "support/temp_dir.h"
#include "support/thrown_message.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ChildResult;
using testing_support::TempDir;

// Six patients whose old codes repeat (10 and 30 share "3") and collide with new
// codes (40 had "1", which 10 receives; 60 had "2", which 20 receives), one without a
// code, and a supplier that keeps its own.
std::string patientsSql() {
    using testing_support::patientInsertSql;
    return patientInsertSql(10, 0, "3") + patientInsertSql(20, 0, "7") +
           patientInsertSql(30, 0, "3") + patientInsertSql(40, 0, "1") +
           patientInsertSql(50, 0, nullptr) + patientInsertSql(60, 0, "2") +
           patientInsertSql(70, 1, "5", "FORNITORE");
}

std::string configSql() {
    std::string sql =
        "create table IMPOSTAZIONI (IMPOSTAZIONI blob sub_type text);\n"
        "insert into IMPOSTAZIONI values (" +
        testing_support::sqlLiteral(testing_support::settingsText({"A=AG1", "B=AG2"})) + ");\n";
    return sql +
           testing_support::appointmentTableSql(
               "AG1", {"3", "3", "7", "1", "1", "", "2", "99", nullptr, "5"}) +
           testing_support::appointmentTableSql("AG2", {"7", "2", "1", "3", "", "2"});
}

struct PairState {
    std::vector<std::string> patients, ag1, ag2;
    friend bool operator==(const PairState&, const PairState&) = default;
};

void PrintTo(const PairState& state, std::ostream* out) {
    for (const auto* rows : {&state.patients, &state.ag1, &state.ag2}) {
        *out << "[";
        for (const std::string& row : *rows) {
            *out << row << " ";
        }
        *out << "] ";
    }
}

// A database pair of its own, copied from the masters, with its journal folder.
struct Pair {
    explicit Pair(const TempDir& masters)
        : Pair(masters.file("Pazienti.fdb"), masters.file("Agenda.fdb")) {}
    Pair(const fs::path& patientsMaster, const fs::path& configMaster) {
        fs::copy_file(patientsMaster, patients());
        fs::copy_file(configMaster, config());
    }
    fs::path patients() const { return dir.file("Pazienti.fdb"); }
    fs::path config() const { return dir.file("Agenda.fdb"); }
    fs::path journal() const { return dir.path() / "journal"; }

    // mode: "1" for a run, "undo=REPORT" for the undo of that report's conversion.
    ChildResult run(const std::vector<std::string>& fault = {},
                    const std::string& mode = "1") const {
        return testing_support::runChild(
            RUN_DRIVER,
            {testing_support::faultClientLibrary(), patients(), config(), journal(), mode}, fault);
    }

    PairState state() const {
        auto rows = [](const fs::path& db, const std::string& sql, int dialect) {
            return testing_support::queryRows(db.string(), sql, dialect);
        };
        return {
            rows(patients(),
                 "select CODICE_CLIENTE || ':' || coalesce(BADGE, '<null>') from ANAGRAFICA "
                 "order by CODICE_CLIENTE",
                 1),
            rows(config(), "select ID || ':' || coalesce(BADGE, '<null>') from AG1 order by ID", 3),
            rows(config(), "select ID || ':' || coalesce(BADGE, '<null>') from AG2 order by ID",
                 3)};
    }

    // Each conversion's report has its undo file beside it, whole and verifiable, its
    // digest the one the databases keep, and no temporary file is left.
    void expectUndoFiles() const {
        const std::vector<fs::path> reports = journalFiles(".csv");
        const std::vector<fs::path> files = journalFiles(".annulla");
        EXPECT_EQ(files.size(), reports.size());
        for (const fs::path& file : journalFiles(".tmp")) {
            EXPECT_FALSE(renumbering::UndoFileWriter::isTemporary(file)) << file;
        }
        // A run whose finished table could not be made keeps no digest.
        std::vector<std::string> kept;
        const std::string noTable = testing_support::thrownMessage([&] {
            kept = testing_support::queryRows(patients().string(),
                                              "select UNDO_SHA256 from PROJECT1_FINISHED", 1);
        });
        for (const fs::path& file : files) {
            const std::string message = testing_support::thrownMessage([&] {
                const renumbering::UndoData data = renumbering::readUndoData(file);
                EXPECT_TRUE(!noTable.empty() ||
                            std::find(kept.begin(), kept.end(), data.fileSha256) != kept.end())
                    << file;
                EXPECT_EQ(data.tables.size(), 2U) << file;
            });
            EXPECT_EQ(message, "") << file;
        }
    }

    std::vector<fs::path> journalFiles(const std::string& extension) const {
        std::vector<fs::path> files;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(journal(), ignored)) {
            if (entry.path().extension() == extension) {
                files.push_back(entry.path());
            }
        }
        return files;
    }

    TempDir dir;
};

std::vector<std::string> faultAt(const std::string& entry, int at, const std::string& action) {
    return {std::string(fault_client::kEntryVariable) + "=" + entry,
            std::string(fault_client::kAtVariable) + "=" + std::to_string(at),
            std::string(fault_client::kActionVariable) + "=" + action};
}

// How often the log of a run says it called the entry point.
int callsLogged(const fs::path& log, const std::string& entry) {
    int calls = 0;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        calls += line.rfind(entry + " ", 0) == 0 ? 1 : 0;
    }
    return calls;
}

bool interrupted(const ChildResult& result) {
    return result.killedBy(SIGKILL) || result.exitedWith(1);
}

// The pair every case starts from, in a folder of its own.
TempDir* newMasters() {
    auto* masters = new TempDir;
    testing_support::createDatabase(masters->file("Pazienti.fdb"),
                                    testing_support::anagraficaTableSql() + patientsSql(), 1);
    testing_support::createDatabase(masters->file("Agenda.fdb"), configSql(), 3);
    return masters;
}

class InterruptedRun : public ::testing::TestWithParam<std::pair<const char*, const char*>> {
protected:
    static void SetUpTestSuite() { masters_ = newMasters(); }
    static void TearDownTestSuite() {
        delete masters_;
        masters_ = nullptr;
    }

    // The state after one uninterrupted run, as worked out by hand.
    static PairState uninterrupted() {
        return {{"10:1", "20:2", "30:3", "40:4", "50:5", "60:6", "70:5"},
                {"1:1", "2:1", "3:2", "4:4", "5:4", "6:5", "7:6", "8:99", "9:<null>", "10:5"},
                {"1:2", "2:6", "3:4", "4:1", "5:5", "6:6"}};
    }

    static TempDir* masters_;
};

TempDir* InterruptedRun::masters_ = nullptr;

TEST_P(InterruptedRun, ReRunEndsAsOneUninterruptedRun) {
    const auto [entry, action] = GetParam();
    // A clean run, logged, tells how often the run calls the entry point.
    int calls = 0;
    {
        const Pair pair(*masters_);
        const fs::path log = pair.dir.file("calls.log");
        const ChildResult clean =
            pair.run({std::string(fault_client::kLogVariable) + "=" + log.string()});
        ASSERT_TRUE(clean.exitedWith(0)) << clean.describe();
        ASSERT_EQ(pair.state(), uninterrupted());
        calls = callsLogged(log, entry);
    }
    ASSERT_GT(calls, 0);
    for (int at = 1; at <= calls; ++at) {
        SCOPED_TRACE(std::string(entry) + " " + action + " at call " + std::to_string(at) + " of " +
                     std::to_string(calls));
        const Pair pair(*masters_);
        const ChildResult first = pair.run(faultAt(entry, at, action));
        // A failure the run may pass over (the look at other attachments) ends it well.
        if (!first.exitedWith(0)) {
            ASSERT_TRUE(interrupted(first)) << first.describe();
            const ChildResult again = pair.run();
            ASSERT_TRUE(again.exitedWith(0)) << again.describe();
        }
        EXPECT_EQ(pair.state(), uninterrupted());
        EXPECT_TRUE(pair.journalFiles(".journal").empty());
        // Cut short after its records were removed, the run had finished: the next
        // run is a new one, over a converted pair, and adds a report of its own.
        EXPECT_GE(pair.journalFiles(".csv").size(), 1U);
        EXPECT_LE(pair.journalFiles(".csv").size(), 2U);
        pair.expectUndoFiles();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commits, InterruptedRun,
    ::testing::Values(std::pair{"isc_commit_retaining", fault_client::kKillBefore},
                      std::pair{"isc_commit_retaining", fault_client::kKillAfter},
                      std::pair{"isc_commit_retaining", fault_client::kLockConflict},
                      std::pair{"isc_commit_retaining", fault_client::kLostConnection},
                      std::pair{"isc_commit_retaining", fault_client::kDiskFull},
                      std::pair{"isc_dsql_execute2", fault_client::kKillBefore},
                      std::pair{"isc_dsql_execute2", fault_client::kLockConflict},
                      std::pair{"isc_dsql_fetch", fault_client::kLostConnection}),
    [](const auto& caseInfo) {
        return std::string(caseInfo.param.first).substr(4) + "_" + caseInfo.param.second;
    });

// A second interruption, during the re-run itself, changes nothing either.
TEST_F(InterruptedRun, InterruptionDuringTheReRunToo) {
    for (int first = 2; first <= 17; first += 3) {
        for (int second = 1; second <= 3; ++second) {
            SCOPED_TRACE("killed at commit " + std::to_string(first) + ", then at " +
                         std::to_string(second));
            const Pair pair(*masters_);
            ASSERT_TRUE(interrupted(
                pair.run(faultAt("isc_commit_retaining", first, fault_client::kKillAfter))));
            const ChildResult again =
                pair.run(faultAt("isc_commit_retaining", second, fault_client::kKillBefore));
            ASSERT_TRUE(interrupted(again) || again.exitedWith(0)) << again.describe();
            const ChildResult last = pair.run();
            ASSERT_TRUE(last.exitedWith(0)) << last.describe();
            EXPECT_EQ(pair.state(), uninterrupted());
            pair.expectUndoFiles();
        }
    }
}

// A failure after a patient's row is written but before it is committed: the change
// is undone, so the full commit when the program ends cannot make it permanent
// without its appointments.
TEST_F(InterruptedRun, FailedCommitOfAPatientLeavesItsOldCode) {
    // Commits go: the run recorded in both databases, then marked at work in both,
    // then patient, its two tables, next patient...: 5, 8, 11 are patients'.
    const std::vector<std::string> oldCodes = {"10:3", "20:7", "30:3"};
    for (std::size_t patient = 0; patient < 3; ++patient) {
        const Pair pair(*masters_);
        const ChildResult failed =
            pair.run(faultAt("isc_commit_retaining", 5 + 3 * static_cast<int>(patient),
                             fault_client::kLockConflict));
        ASSERT_TRUE(failed.exitedWith(1)) << failed.describe();
        EXPECT_NE(failed.out.find("CODICE_CLIENTE " + oldCodes[patient].substr(0, 2)),
                  std::string::npos)
            << failed.out;
        EXPECT_EQ(pair.state().patients.at(patient), oldCodes[patient]);
    }
}

// The undo of a conversion, cut short at any commit and run again, ends as one
// uninterrupted undo: the same masters, converted, then booked on with new codes.
class InterruptedUndo : public ::testing::TestWithParam<std::pair<const char*, const char*>> {
protected:
    static void SetUpTestSuite() {
        masters_ = newMasters();
        const Pair converted(*masters_);
        ASSERT_TRUE(converted.run().exitedWith(0));
        testing_support::executeSql(converted.config().string(),
                                    "insert into AG1 values (11, '3');\n"
                                    "insert into AG1 values (12, '5');\n"
                                    "insert into AG2 values (7, '1');\n"
                                    "update AG2 set BADGE = '88' where ID = 1;\n");
        fs::copy_file(converted.patients(), masters_->file("Convertiti.fdb"));
        fs::copy_file(converted.config(), masters_->file("AgendaConvertita.fdb"));
        const std::vector<fs::path> data = converted.journalFiles(".annulla");
        ASSERT_EQ(data.size(), 1U);
        undoData_ = masters_->file("conversione.annulla");
        fs::copy_file(data[0], undoData_);
    }
    static void TearDownTestSuite() {
        delete masters_;
        masters_ = nullptr;
    }

    // A converted pair of its own.
    struct ConvertedPair : Pair {
        ConvertedPair()
            : Pair(masters_->file("Convertiti.fdb"), masters_->file("AgendaConvertita.fdb")) {}
        ChildResult undo(const std::vector<std::string>& fault = {}) const {
            return run(fault, "undo=" + undoData_.string());
        }
    };

    // Worked out by hand: the old codes, the bookings made since with their patients
    // by old code, the row given "88" and the one that held "5" before the run as
    // they are.
    static PairState undone() {
        return {{"10:3", "20:7", "30:3", "40:1", "50:<null>", "60:2", "70:5"},
                {"1:3", "2:3", "3:7", "4:1", "5:1", "6:", "7:2", "8:99", "9:<null>", "10:5", "11:3",
                 "12:"},
                {"1:88", "2:2", "3:1", "4:3", "5:", "6:2", "7:3"}};
    }

    static TempDir* masters_;
    static fs::path undoData_;
};

TempDir* InterruptedUndo::masters_ = nullptr;
fs::path InterruptedUndo::undoData_;

TEST_P(InterruptedUndo, ReRunEndsAsOneUninterruptedUndo) {
    const auto [entry, action] = GetParam();
    int calls = 0;
    {
        const ConvertedPair pair;
        const fs::path log = pair.dir.file("calls.log");
        const ChildResult clean =
            pair.undo({std::string(fault_client::kLogVariable) + "=" + log.string()});
        ASSERT_TRUE(clean.exitedWith(0)) << clean.describe();
        ASSERT_EQ(pair.state(), undone());
        calls = callsLogged(log, entry);
    }
    ASSERT_GT(calls, 0);
    int completed = 0;
    for (int at = 1; at <= calls; ++at) {
        SCOPED_TRACE(std::string(entry) + " " + action + " at call " + std::to_string(at) + " of " +
                     std::to_string(calls));
        const ConvertedPair pair;
        const ChildResult first = pair.undo(faultAt(entry, at, action));
        if (!first.exitedWith(0)) {
            ASSERT_TRUE(interrupted(first)) << first.describe();
            const ChildResult again = pair.undo();
            // Cut short after both databases kept it as finished, the undo was done:
            // another is refused.
            ASSERT_TRUE(again.exitedWith(0) ||
                        again.out.find("è già stata annullata") != std::string::npos)
                << again.describe();
            completed += again.out.find(texts::kResumeLine) != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(pair.state(), undone());
    }
    // Most interrupted commits leave an undo at work, which the next one completes; the
    // reads fail mostly while it is planned, the file's digest among them.
    if (std::string(entry) == "isc_commit_retaining") {
        EXPECT_GT(completed, calls / 2);
    }
}

// The repair of a configuration database put back from before the conversion, cut
// short at any statement or commit and run again, ends as one uninterrupted repair:
// it writes in one commit, so a repair cut short has changed nothing.
TEST_F(InterruptedUndo, ARepairCutShortEndsAsOneUninterruptedRepair) {
    struct PutBackPair : Pair {
        PutBackPair() : Pair(masters_->file("Convertiti.fdb"), masters_->file("Agenda.fdb")) {}
        ChildResult repair(const std::vector<std::string>& fault = {}) const {
            return run(fault, "repair-config=" + undoData_.string());
        }
    };
    PairState repaired;
    std::map<std::string, int> calls;
    {
        const PutBackPair pair;
        const fs::path log = pair.dir.file("calls.log");
        const ChildResult clean =
            pair.repair({std::string(fault_client::kLogVariable) + "=" + log.string()});
        ASSERT_TRUE(clean.exitedWith(0)) << clean.describe();
        repaired = pair.state();
        // As the conversion left the appointments, with the masters' rows only.
        ASSERT_EQ(repaired.ag1, (std::vector<std::string>{"1:1", "2:1", "3:2", "4:4", "5:4", "6:5",
                                                          "7:6", "8:99", "9:<null>", "10:5"}));
        for (const char* entry : {"isc_dsql_execute2", "isc_commit_retaining"}) {
            calls[entry] = callsLogged(log, entry);
        }
    }
    for (const auto& [entry, count] : calls) {
        ASSERT_GT(count, 0) << entry;
        for (int at = 1; at <= count; ++at) {
            // A statement that fails is cut short as a kill before it is: the commit
            // alone is also made to fail.
            for (const char* action : entry == "isc_commit_retaining"
                                          ? std::vector<const char*>{fault_client::kKillBefore,
                                                                     fault_client::kLockConflict}
                                          : std::vector<const char*>{fault_client::kKillBefore}) {
                SCOPED_TRACE(entry + " " + action + " at call " + std::to_string(at));
                const PutBackPair pair;
                const ChildResult first = pair.repair(faultAt(entry, at, action));
                if (!first.exitedWith(0)) {
                    ASSERT_TRUE(interrupted(first)) << first.describe();
                    const ChildResult again = pair.repair();
                    // Cut short after its commit, the repair was done: the pair lacks
                    // nothing, and another is refused.
                    ASSERT_TRUE(again.exitedWith(0) ||
                                again.out.find("non manca nessuna") != std::string::npos)
                        << again.describe();
                }
                EXPECT_EQ(pair.state(), repaired);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commits, InterruptedUndo,
    ::testing::Values(std::pair{"isc_commit_retaining", fault_client::kKillBefore},
                      std::pair{"isc_commit_retaining", fault_client::kKillAfter},
                      std::pair{"isc_commit_retaining", fault_client::kLockConflict},
                      std::pair{"isc_dsql_execute2", fault_client::kLockConflict},
                      std::pair{"isc_dsql_fetch", fault_client::kLostConnection}),
    [](const auto& caseInfo) {
        return std::string(caseInfo.param.first).substr(4) + "_" + caseInfo.param.second;
    });

}  // namespace
