// What reaches the client library from the program's own code: a whole run, opened
// as the window opens it, in a child process whose client library logs every call
// (support/fault_client/fault_client.h).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ibase.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/db_helpers.h"
#include "support/fault_client/fault_client.h"
#include "support/fault_client/fault_client_paths.h"
#include "support/firebird_tools.h"
#include "support/hex_text.h"
#include "support/practice_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;
using testing_support::hexOf;

// One line of the call log: the entry point and its key=value pairs in order.
struct Call {
    std::string entry;
    std::vector<std::pair<std::string, std::string>> details;

    bool has(const std::string& key) const {
        for (const auto& detail : details) {
            if (detail.first == key) {
                return true;
            }
        }
        return false;
    }
    std::string operator[](const std::string& key) const {
        for (const auto& [name, value] : details) {
            if (name == key) {
                return value;
            }
        }
        return "<no " + key + ">";
    }
};

std::vector<Call> readLog(const fs::path& file) {
    std::vector<Call> calls;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        Call call;
        words >> call.entry;
        for (std::string word; words >> word;) {
            const std::size_t equals = word.find('=');
            call.details.emplace_back(word.substr(0, equals), word.substr(equals + 1));
        }
        calls.push_back(std::move(call));
    }
    return calls;
}

std::string configSql() {
    return "create table IMPOSTAZIONI (IMPOSTAZIONI blob sub_type text);\n"
           "insert into IMPOSTAZIONI values (" +
           testing_support::sqlLiteral(testing_support::settingsText({"A=AG1"})) +
           ");\n"
           "create table AG1 (ID integer not null primary key, BADGE varchar(20));\n"
           "insert into AG1 values (1, '7');\n"
           "insert into AG1 values (2, '3');\n"
           "insert into AG1 values (3, '9');\n";
}

TEST(ClientCallsTest, BuffersAndDialectsOfBothConnectionsAsTheRunSendsThem) {
    // The user and password as the test connections send them, the password masked.
    const std::string dpb = std::string{isc_dpb_version1, isc_dpb_user_name, 6} + "SYSDBA" +
                            std::string{isc_dpb_password, 9} + std::string(9, '*');
    const std::string readWrite{isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version,
                                isc_tpb_nowait};
    struct Case {
        const char* name;
        int patientsDialect;
        std::vector<int> earlierConfigDialects;  // opened before the real one
        int configDialect;                       // the dialect the run's side uses
    };
    const std::vector<Case> cases{
        {"patients in dialect 1, configuration in 3", 1, {}, 3},
        {"patients database in dialect 3: the connection still asks for 1", 3, {}, 3},
        // Lowered by the dialect 1 database, never raised again by the dialect 3 one.
        {"a dialect 1 configuration opened first", 1, {1}, 1},
        {"a dialect 3 configuration opened first", 1, {3}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const fs::path patients = testing_support::createDatabase(
            dir.file("Pazienti.fdb"),
            testing_support::anagraficaTableSql() + testing_support::patientInsertSql(10, 0, "3") +
                testing_support::patientInsertSql(20, 0, "7"),
            c.patientsDialect);
        const fs::path config =
            testing_support::createDatabase(dir.file("Agenda.fdb"), configSql());
        std::vector<std::string> arguments{testing_support::faultClientLibrary(), patients.string(),
                                           config.string(), (dir.path() / "journal").string(), "1"};
        std::vector<std::string> opened{patients.string()};
        int n = 0;
        for (const int dialect : c.earlierConfigDialects) {
            const fs::path earlier = testing_support::createDatabase(
                dir.file("Prima" + std::to_string(++n) + ".fdb"), configSql(), dialect);
            arguments.push_back(earlier.string());
            opened.insert(opened.end(), {earlier.string(), patients.string()});
        }
        opened.push_back(config.string());
        const fs::path log = dir.file("calls.log");

        const testing_support::ChildResult result = testing_support::runChild(
            RUN_DRIVER, arguments, {std::string(fault_client::kLogVariable) + "=" + log.string()});
        ASSERT_TRUE(result.exitedWith(0)) << result.describe();
        EXPECT_THAT(result.out, HasSubstr("end: Finito!"));
        EXPECT_EQ(testing_support::queryRows(config.string(), "select BADGE from AG1 order by ID"),
                  (std::vector<std::string>{"2", "1", "9"}));

        const std::vector<Call> calls = readLog(log);
        // Each press of "Apri Database" attaches the patients side, then the
        // configuration side; the attachment numbers follow the log.
        std::map<std::string, bool> patientsSide;  // by attachment number
        std::vector<std::string> attachedNames;
        for (const Call& call : calls) {
            if (call.entry == "isc_attach_database") {
                attachedNames.push_back(call["name"]);
                patientsSide[call["db"]] = call["name"] == hexOf(patients.string());
                EXPECT_EQ(call["dpb"], hexOf(dpb)) << call["db"];
            }
        }
        std::vector<std::string> expectedNames;
        expectedNames.reserve(opened.size());
        for (const std::string& name : opened) {
            expectedNames.push_back(hexOf(name));
        }
        EXPECT_EQ(attachedNames, expectedNames);

        // One read-write transaction per attachment; before the run asks its question it
        // looks for other clients of both databases of the pair in a read-only one.
        std::vector<std::string> transactions;
        std::vector<std::string> expectedTransactions;
        for (std::size_t i = 1; i <= opened.size(); ++i) {
            expectedTransactions.push_back("db=" + std::to_string(i) + " tpb=" + hexOf(readWrite));
        }
        const std::size_t patientsDb = opened.size() - 1;
        const std::size_t configDb = opened.size();
        auto expect = [&](std::size_t db, const std::string& tpb) {
            expectedTransactions.push_back("db=" + std::to_string(db) + " tpb=" + hexOf(tpb));
        };
        // The run's records are read in read-only transactions of their own, patients
        // side first, then the runs each side keeps as finished and the columns of the
        // program's own tables, in the same order; then the look at other clients, and
        // at whether the user sees them all, patients side first.
        for (const std::size_t i : {patientsDb, configDb, patientsDb, configDb, patientsDb,
                                    configDb, patientsDb, patientsDb, configDb, configDb}) {
            expect(i, readWrite + char{isc_tpb_read});
        }
        // After the question both sides start again, reserving ANAGRAFICA and the
        // appointment table for protected write (lock_write, length, name, protected).
        expect(patientsDb, readWrite + std::string{isc_tpb_lock_write, 10} + "ANAGRAFICA" +
                               char{isc_tpb_protected});
        expect(configDb,
               readWrite + std::string{isc_tpb_lock_write, 3} + "AG1" + char{isc_tpb_protected});
        // Each side's record: the tables made where missing, a look at the columns an
        // earlier version's table lacks, then the record written and locked, each in a
        // transaction of its own.
        for (const std::size_t i : {patientsDb, configDb}) {
            expect(i, readWrite);
            expect(i, readWrite + char{isc_tpb_read});
            expect(i, readWrite);
        }
        // Before letting go, two looks at each side for other clients' writes waiting
        // on the reservation, each in a read-only transaction of its own.
        for (int look = 0; look < 2; ++look) {
            for (const std::size_t i : {patientsDb, configDb}) {
                expect(i, readWrite + char{isc_tpb_read});
            }
        }
        // At the end both sides start again as usual.
        for (const std::size_t i : {patientsDb, configDb}) {
            expect(i, readWrite);
        }
        std::map<std::string, std::set<std::string>> withDialect;  // entries by attachment
        for (const Call& call : calls) {
            if (call.entry == "isc_start_transaction" || call.entry == "isc_start_multiple") {
                std::string started;
                for (const auto& [key, value] : call.details) {
                    if (key != "call") {
                        started.append(started.empty() ? "" : " ").append(key).append("=");
                        started.append(value);
                    }
                }
                transactions.push_back(started);
            }
            if (!call.has("dialect")) {
                continue;
            }
            ASSERT_EQ(patientsSide.count(call["db"]), 1U) << call.entry << " db=" << call["db"];
            withDialect[call["db"]].insert(call.entry);
            EXPECT_EQ(call["dialect"],
                      std::to_string(patientsSide[call["db"]] ? 1 : c.configDialect))
                << call.entry << " db=" << call["db"];
        }
        EXPECT_EQ(transactions, expectedTransactions);
        // Every attachment prepared, executed and fetched.
        EXPECT_EQ(withDialect.size(), opened.size());
        for (const auto& [attachment, entries] : withDialect) {
            EXPECT_EQ(entries, (std::set<std::string>{"isc_dsql_prepare", "isc_dsql_execute2",
                                                      "isc_dsql_fetch"}))
                << "db=" << attachment;
        }
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_THAT(text, Not(HasSubstr(hexOf(testing_support::kTestPassword))));
    }
}

}  // namespace
