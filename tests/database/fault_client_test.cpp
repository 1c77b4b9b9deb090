// The fault-injecting client library, driven through a probe process that uses the
// data-access layer on a real embedded database, and the child-process runner.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ibase.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "database/client_entry_points.h"
#include "database/client_library.h"
#include "support/child_process.h"
#include "support/fault_client/entries.h"
#include "support/fault_client/fault_client.h"
#include "support/fault_client/fault_client_paths.h"
#include "support/firebird_tools.h"
#include "support/hex_text.h"
#include "support/temp_dir.h"

namespace {

using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::Not;
using testing_support::ChildResult;
using testing_support::hexOf;
using testing_support::runChild;

// The primary key makes the IDs unique, which committedRows() relies on.
constexpr const char* kTable = "create table T (ID integer not null primary key);";

// A last line without a line end is returned like a whole one, so a caller who cares about the
// final newline must check the text itself.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Read in binary so that the bytes stay as written; a file that does not exist gives an empty
// string.
std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// What the probe printed after "<key>: " up to the end of that line; the message
// runs to the end of the output, since the client's texts are joined with CR LF.
std::string probeValue(const std::string& out, const std::string& key) {
    const std::string marker = key + ": ";
    const std::size_t at = out.find(marker);
    if (at == std::string::npos) {
        // Differs from every value the tests expect, so a missing line shows up in the failure
        // text by its key.
        return "<missing " + key + ">";
    }
    const std::size_t begin = at + marker.size();
    // The message itself contains line feeds, so it cannot end at the first one; only the output's
    // final newline is cut off. Other keys end at their line: "lost_connection: yes" gives "yes".
    const std::size_t end = key == "error_message" ? out.size() - 1 : out.find('\n', begin);
    return out.substr(begin, end - begin);
}

class FaultClientTest : public ::testing::Test {
protected:
    // Gives each test an empty table; tests that loop over cases call makeDatabase() again so that
    // rows of one case do not count in the next.
    void SetUp() override { makeDatabase(3); }

    void makeDatabase(int dialect) { testing_support::createDatabase(database_, kTable, dialect); }

    // Runs the probe to its end and returns its output and exit status. The probe inserts the
    // given number of rows and commits after each one. With keepGoing it carries on after a failed
    // row instead of stopping at the first.
    ChildResult runProbe(int rows, const std::vector<std::string>& environment,
                         const std::string& library = testing_support::faultClientLibrary(),
                         bool keepGoing = false) const {
        std::vector<std::string> arguments{library, database_.string(), std::to_string(rows), "3"};
        if (keepGoing) {
            arguments.emplace_back("--keep-going");
        }
        return runChild(testing_support::faultProbe(), arguments, environment);
    }

    // The environment that makes the library act on call number at of entry, counted from 1. The
    // log is switched on as well, always to the same file, so a test that reads it removes it
    // before each run.
    std::vector<std::string> fault(const std::string& entry, int at,
                                   const std::string& action) const {
        return {std::string(fault_client::kEntryVariable) + "=" + entry,
                std::string(fault_client::kAtVariable) + "=" + std::to_string(at),
                std::string(fault_client::kActionVariable) + "=" + action,
                std::string(fault_client::kLogVariable) + "=" + log_.string()};
    }

    // Read with isql, in a process of its own, once the probe has let go of the file:
    // "<count> rows, top <max ID>". With IDs unique and from 1, equal numbers mean the
    // rows 1..count exactly.
    std::string committedRows() const {
        // With LIST ON isql prints one "name value" pair per line, which the loop below can read
        // word by word. The coalesce gives 0 for an empty table, where max alone would be null.
        const std::string out = testing_support::runIsql(
            "SET LIST ON;\n" + testing_support::isqlConnect(database_.string()) +
            "select count(*) as N, coalesce(max(ID), 0) as TOP from T;\n");
        std::istringstream in(out);
        std::string name;
        // The question marks remain if isql printed no result, and then match no expected text.
        std::string count = "?";
        std::string top = "?";
        for (std::string value; in >> name >> value;) {
            (name == "N" ? count : top) = value;
        }
        return count + " rows, top " + top;
    }

    // The expected form of committedRows() for rows 1 to n; the two must keep the same format.
    static std::string rows(int n) { return std::to_string(n) + " rows, top " + std::to_string(n); }

    // Must stay the first member: the two paths below are built from it, and members are
    // initialised in the order they are declared.
    testing_support::TempDir dir_;
    std::filesystem::path database_ = dir_.file("probe.fdb");
    std::filesystem::path log_ = dir_.file("calls.log");
};

TEST_F(FaultClientTest, ExportsEveryEntryPointThatItPassesOn) {
    // Everything the program resolves...
    EXPECT_NO_THROW(db::ClientLibrary::load(testing_support::faultClientLibrary()));
    // ...also the optional ones, and the rest of its list, each its own and not the
    // real client's.
    void* handle = dlopen(testing_support::faultClientLibrary().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    // Built from the same macro lists that declare the entry points, so a name added to either
    // list is checked without a change here.
    const std::vector<std::string> names{
#define FAULT_CLIENT_TEST_PROGRAM_NAME(member, symbol, kind) #symbol,
        DB_CLIENT_ENTRY_POINTS(FAULT_CLIENT_TEST_PROGRAM_NAME)
#undef FAULT_CLIENT_TEST_PROGRAM_NAME
#define FAULT_CLIENT_TEST_NAME(name) #name,
            FAULT_CLIENT_ENTRIES(FAULT_CLIENT_TEST_NAME)
#undef FAULT_CLIENT_TEST_NAME
    };
    for (const std::string& name : names) {
        // dlsym also searches the libraries this one depends on, so a found symbol could still be
        // the real client's. dladdr tells which file the address lies in.
        void* symbol = dlsym(handle, name.c_str());
        Dl_info info{};
        ASSERT_NE(symbol, nullptr) << name;
        ASSERT_NE(dladdr(symbol, &info), 0) << name;
        // Compared in canonical form, since the loader may report a path that goes through a
        // symbolic link.
        EXPECT_EQ(std::filesystem::canonical(info.dli_fname),
                  std::filesystem::canonical(testing_support::faultClientLibrary()))
            << name;
    }
    dlclose(handle);
}

TEST_F(FaultClientTest, PassesEveryCallThroughAndKeepsTheEngineOnTheRealClient) {
    struct Case {
        const char* how;
        std::string library;             // the probe's argument
        std::vector<std::string> extra;  // environment
        std::filesystem::path shimFile;  // as the loader names it
    };
    const std::string folder = testing_support::faultClientFolder();
    // The library is reached in two ways: given as a path, or found by the loader under the
    // client's usual name. The second needs the variable set before the process starts, because
    // the loader reads it at startup.
    const std::vector<Case> cases{
        {"by path",
         testing_support::faultClientLibrary(),
         {},
         testing_support::faultClientLibrary()},
        {"by the client's name first in LD_LIBRARY_PATH",
         "-",
         {"LD_LIBRARY_PATH=" + folder},
         std::filesystem::path(folder) / "libfbclient.so.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        makeDatabase(3);
        std::vector<std::string> environment = c.extra;
        // Only the log is set and no entry is chosen, so every call should go through unchanged.
        environment.push_back(std::string(fault_client::kLogVariable) + "=" + log_.string());
        // Makes the dynamic loader write each symbol binding to standard error, where the checks
        // below find which library the engine was bound to.
        environment.emplace_back("LD_DEBUG=bindings");
        // Lines left by the previous case could otherwise satisfy the log check.
        std::filesystem::remove(log_);

        const ChildResult result = runProbe(3, environment, c.library);
        ASSERT_TRUE(result.exitedWith(0)) << result.describe();
        EXPECT_THAT(result.out, HasSubstr("committed 3\ndone\n"));
        EXPECT_EQ(committedRows(), rows(3));
        // The calls went through this library...
        EXPECT_THAT(fileText(log_), HasSubstr("isc_commit_retaining call=3\n"));
        // ...while the engine plugin's own calls into the client went to the real one.
        const std::string engine = "libEngine12.so [0] to ";
        // The loader's lines read "binding file A [0] to B", so the text before "to" is the caller
        // and the text after it the library that serves the call.
        EXPECT_THAT(result.err, HasSubstr(engine + fault_client::kDefaultRealClient));
        EXPECT_THAT(result.err, Not(HasSubstr(engine + c.shimFile.string())));
    }
}

TEST_F(FaultClientTest, KillLeavesExactlyTheCommitsBeforeIt) {
    struct Case {
        const char* action;
        int at;
        int committed;
    };
    // Killing before commit n leaves n - 1 rows, killing after it leaves n: at 3 that is 2 and 3.
    // The probe is asked for 5 rows, so it is always killed in the middle of its work.
    for (const Case& c :
         {Case{fault_client::kKillBefore, 1, 0}, Case{fault_client::kKillBefore, 3, 2},
          Case{fault_client::kKillAfter, 1, 1}, Case{fault_client::kKillAfter, 3, 3}}) {
        SCOPED_TRACE(std::string(c.action) + " at " + std::to_string(c.at));
        makeDatabase(3);
        std::filesystem::remove(log_);
        const ChildResult result = runProbe(5, fault("isc_commit_retaining", c.at, c.action));
        // SIGKILL cannot be caught, so neither the layer nor the client gets to roll back or
        // detach.
        ASSERT_TRUE(result.killedBy(SIGKILL)) << result.describe();
        EXPECT_EQ(committedRows(), rows(c.committed));
        // The killed call's line is the last one, and whole.
        const std::vector<std::string> lines = linesOf(fileText(log_));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(),
                  "isc_commit_retaining call=" + std::to_string(c.at) + " fault=" + c.action);
        // linesOf() drops the line end, so a last line without one would have passed the
        // comparison above.
        EXPECT_EQ(fileText(log_).back(), '\n');
    }
}

TEST_F(FaultClientTest, FabricatedFailuresReachTheLayerAsTheClientsOwn) {
    struct Case {
        const char* action;
        const char* entry;
        int at;
        // In the order of the status vector, which is also the order of the texts in message.
        std::vector<ISC_STATUS> codes;
        bool lostConnection;
        bool updateConflict;
        std::string message;
        int committed;
    };
    const std::string held =
        "deadlock\r\nupdate conflicts with concurrent update\r\n"
        "concurrent transaction number is " +
        std::to_string(fault_client::kConflictingTransaction);
    const std::string gone = "Error reading data from the connection";
    const std::string full = "I/O error during \"write\" operation for file \"" +
                             std::string(fault_client::kFullDiskFile) +
                             "\"\r\nError while trying to write to file\r\nNo space left on device";
    // In each case, committed is the number of rows finished before the fault. For
    // isc_dsql_execute2 at 3, call 1 is the count, call 2 inserts row 1, which is committed, and
    // call 3 fails on row 2.
    const std::vector<Case> cases{
        {fault_client::kLockConflict,
         "isc_commit_retaining",
         2,
         {isc_deadlock, isc_update_conflict, isc_concurrent_transaction},
         false,
         true,
         held,
         1},
        // The layer force-closes the connection, whose full commit must then fail as on
        // a dead server: the uncommitted row stays out.
        {fault_client::kLostConnection,
         "isc_commit_retaining",
         2,
         {isc_net_read_err},
         true,
         false,
         gone,
         1},
        // Calls of execute: the count, then one per row.
        {fault_client::kLostConnection,
         "isc_dsql_execute2",
         3,
         {isc_net_read_err},
         true,
         false,
         gone,
         1},
        {fault_client::kDiskFull,
         "isc_commit_retaining",
         1,
         {isc_io_error, isc_io_write_err},
         false,
         false,
         full,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " at " + c.entry + " " + std::to_string(c.at));
        makeDatabase(3);
        const ChildResult result = runProbe(3, fault(c.entry, c.at, c.action));
        // The probe ends with 2 when the layer reports an error, so the failure was caught and
        // printed, not a crash.
        ASSERT_TRUE(result.exitedWith(2)) << result.describe();
        std::string codes;
        for (const ISC_STATUS code : c.codes) {
            codes += " " + std::to_string(code);
        }
        // Each code was added with a space in front; substr(1) drops the first one, which needs at
        // least one code per case.
        EXPECT_EQ(probeValue(result.out, "error_codes"), codes.substr(1));
        EXPECT_EQ(probeValue(result.out, "lost_connection"), c.lostConnection ? "yes" : "no");
        EXPECT_EQ(probeValue(result.out, "update_conflict"), c.updateConflict ? "yes" : "no");
        EXPECT_EQ(probeValue(result.out, "error_message"), c.message);
        EXPECT_EQ(committedRows(), rows(c.committed));
    }
}

TEST_F(FaultClientTest, RepeatFailsEveryCallFromTheChosenOneOn) {
    struct Case {
        const char* repeat;
        std::vector<std::string> outcome;
    };
    // The fault is set at commit 2 of 4. With repeat 1, commits 2, 3 and 4 fail; with 0 only
    // commit 2 does, and the later rows go in again.
    for (const Case& c : {Case{"1", {"committed 1", "failed 2", "failed 3", "failed 4"}},
                          Case{"0", {"committed 1", "failed 2", "committed 3", "committed 4"}}}) {
        SCOPED_TRACE(std::string("repeat ") + c.repeat);
        makeDatabase(3);
        std::vector<std::string> environment =
            fault("isc_commit_retaining", 2, fault_client::kLockConflict);
        environment.push_back(std::string(fault_client::kRepeatVariable) + "=" + c.repeat);
        const ChildResult result =
            runProbe(4, environment, testing_support::faultClientLibrary(), true);
        // With --keep-going failed rows do not change the exit code, so the outcome has to be read
        // from the lines.
        ASSERT_TRUE(result.exitedWith(0)) << result.describe();
        std::vector<std::string> lines = linesOf(result.out);
        ASSERT_EQ(lines.size(), 6U) << result.out;  // rows_before, four, done
        EXPECT_THAT(std::vector<std::string>(lines.begin() + 1, lines.end() - 1),
                    ElementsAreArray(c.outcome));
    }
}

TEST_F(FaultClientTest, LogRecordsTheBuffersAndDialectsThatReachTheClient) {
    // Version byte, then a tag, a length and the value for each item. The log replaces the
    // password by as many asterisks, so its length of 9 is still right. Braces make a string of
    // the listed bytes; parentheses make nine asterisks.
    const std::string dpb = std::string{isc_dpb_version1, isc_dpb_user_name, 6} + "SYSDBA" +
                            std::string{isc_dpb_password, 9} + std::string(9, '*');
    const std::string tpb{isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version,
                          isc_tpb_nowait};
    for (const int dialect : {1, 3}) {
        SCOPED_TRACE("database dialect " + std::to_string(dialect));
        makeDatabase(dialect);
        std::filesystem::remove(log_);
        // The probe asks for dialect 3; the layer lowers it to the database's.
        const ChildResult result =
            runProbe(2, {std::string(fault_client::kLogVariable) + "=" + log_.string()});
        ASSERT_TRUE(result.exitedWith(0)) << result.describe();
        const std::string log = fileText(log_);
        const std::vector<std::string> lines = linesOf(log);
        ASSERT_FALSE(lines.empty());
        // Compared whole, so attaching must be the first call logged, with nothing else on its
        // line. Names and buffers appear in hexadecimal.
        EXPECT_EQ(lines.front(), "isc_attach_database call=1 db=1 name=" +
                                     hexOf(database_.string()) + " dpb=" + hexOf(dpb));
        EXPECT_THAT(log, HasSubstr("\nisc_start_transaction call=1 db=1 tpb=" + hexOf(tpb) + "\n"));
        EXPECT_THAT(log, HasSubstr("\nisc_commit_retaining call=2\n"));
        // Searched in hexadecimal, because that is how the log would show it if the masking
        // failed.
        EXPECT_THAT(log, Not(HasSubstr(hexOf(testing_support::kTestPassword))));
        int withDialect = 0;
        for (const std::string& line : lines) {
            for (const char* entry :
                 {"isc_dsql_prepare ", "isc_dsql_execute2 ", "isc_dsql_fetch "}) {
                // True only when the line starts with the entry's name; the space at the end of
                // each name keeps longer names from matching.
                if (line.rfind(entry, 0) == 0) {
                    ++withDialect;
                    EXPECT_THAT(line, HasSubstr(" db=1 dialect=" + std::to_string(dialect)))
                        << line;
                }
            }
        }
        // Without a lower limit the loop would also pass on a log that holds none of these calls.
        EXPECT_GE(withDialect, 6) << log;  // the count and two inserts: prepare, execute
    }
}

TEST_F(FaultClientTest, RefusesAFaultItCannotInjectAsSet) {
    const std::string library = testing_support::faultClientLibrary();
    // In turn: no call number or action, a misspelled entry, an unknown action, call numbers below
    // 1, an entry that has no status vector to report an error in, a repeat value that is not a
    // number, a real client given without a path, the library named as its own real client, and a
    // log that cannot be opened. The variable names are written out, so renaming one in the
    // library shows up here.
    const std::vector<std::vector<std::string>> cases{
        {"FBFAULT_ENTRY=isc_commit_retaining"},
        {"FBFAULT_ENTRY=isc_commit_retainin", "FBFAULT_AT=1", "FBFAULT_ACTION=kill_before"},
        {"FBFAULT_ENTRY=isc_commit_retaining", "FBFAULT_AT=1", "FBFAULT_ACTION=explode"},
        {"FBFAULT_ENTRY=isc_commit_retaining", "FBFAULT_AT=0", "FBFAULT_ACTION=kill_before"},
        {"FBFAULT_ENTRY=isc_commit_retaining", "FBFAULT_AT=-1", "FBFAULT_ACTION=kill_before"},
        {"FBFAULT_ENTRY=isc_vax_integer", "FBFAULT_AT=1", "FBFAULT_ACTION=disk_full"},
        {"FBFAULT_ENTRY=isc_commit_retaining", "FBFAULT_AT=1", "FBFAULT_ACTION=disk_full",
         "FBFAULT_REPEAT=yes"},
        {"FBFAULT_REAL_CLIENT=libfbclient.so.2"},
        {"FBFAULT_REAL_CLIENT=" + library},
        {"FBFAULT_LOG=" + dir_.file("no-such-folder/calls.log").string()},
    };
    for (const std::vector<std::string>& environment : cases) {
        SCOPED_TRACE(testing::PrintToString(environment));
        const ChildResult result = runProbe(1, environment);
        // The process must stop: if it ran on without the fault, a test with a mistyped setting
        // could pass without testing anything.
        EXPECT_TRUE(result.killedBy(SIGABRT)) << result.describe();
        EXPECT_THAT(result.err, HasSubstr("fault_fbclient: "));
    }
    // One database serves all the cases, so a single row committed by any of those runs would show
    // here.
    EXPECT_EQ(committedRows(), rows(0));
}

TEST(ChildProcessTest, GivesTheExitCodeOutputAndEnvironmentOfTheChild) {
    // The program is named without a folder, so it is looked up in PATH. The two output streams
    // must come back apart.
    const ChildResult result = runChild(
        "sh", {"-c", "echo \"out $PROBE_VALUE\"; echo err >&2; exit 3"}, {"PROBE_VALUE=given"});
    EXPECT_TRUE(result.exitedWith(3)) << result.describe();
    EXPECT_EQ(result.out, "out given\n");
    EXPECT_EQ(result.err, "err\n");
    EXPECT_FALSE(result.timedOut);
}

TEST(ChildProcessTest, KillsAChildThatRunsPastItsTime) {
    // A child of the child holds the output open too; the process group goes.
    const ChildResult result = runChild("sh", {"-c", "echo started; sleep 30 & sleep 30"}, {},
                                        std::chrono::milliseconds(300));
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.exited);
    EXPECT_EQ(result.signal, SIGKILL);
    // What the child wrote before it was killed is kept.
    EXPECT_EQ(result.out, "started\n");
}

TEST(ChildProcessTest, ReportsAProgramThatCannotBeStarted) {
    // A failed start is an exception and not an exit code, both for a full path and for a name
    // looked up in PATH.
    EXPECT_THROW(runChild("/nonexistent/program", {}), std::system_error);
    EXPECT_THROW(runChild("no-such-program-anywhere", {}), std::system_error);
    // $$ is the shell's own process number, so the child dies by a signal without any timeout.
    const ChildResult result = runChild("sh", {"-c", "kill -SEGV $$"});
    EXPECT_TRUE(result.killedBy(SIGSEGV)) << result.describe();
}

}  // namespace
