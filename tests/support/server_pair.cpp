/*
 * Builds a small patients and configuration database pair on a test server, and finds, checks and
 * continues processes through /proc. Each database is written as one SQL script and handed to the
 * server. The process functions share no state: each lookup scans /proc afresh.
 */
#include "support/server_pair.h"

#include <csignal>
#include <fstream>
#include <iterator>

#include "support/firebird_tools.h"
#include "support/practice_sql.h"

namespace testing_support {

void createThreePatientPair(TestServer& server, const std::string& suffix) {
    server.createDatabase("Pazienti" + suffix + ".fdb",
                          anagraficaTableSql() + patientInsertSql(10, 0, "3") +
                              patientInsertSql(20, 0, "1") + patientInsertSql(30, 0, "2"));
    std::string config =
        "create table IMPOSTAZIONI (IMPOSTAZIONI blob sub_type text);\n"
        "insert into IMPOSTAZIONI values (" +
        sqlLiteral(settingsText({"A=AG1"})) +
        ");\n"
        "create table AG1 (ID integer not null primary key, BADGE varchar(20));\n";
    int id = 0;
    for (const char* code : {"3", "1", "2", "1", "99"}) {
        // The ID rises before use: code 3 gets 1, and 99, which no patient has, gets 5.
        config += "insert into AG1 values (" + std::to_string(++id) + ", '" + code + "');\n";
    }
    server.createDatabase("Agenda" + suffix + ".fdb", config);
}

pid_t processWith(const std::string& program, const std::string& marker) {
    for (const auto& process : std::filesystem::directory_iterator("/proc")) {
        // An entry without a readable cmdline, such as a process that just ended, gives empty text
        // and matches no name.
        std::ifstream in(process.path() / "cmdline", std::ios::binary);
        const std::string command((std::istreambuf_iterator<char>(in)), {});
        if (command.find(program) != std::string::npos &&
            command.find(marker) != std::string::npos) {
            return std::stoi(process.path().filename().string());
        }
    }
    return 0;
}

bool processStopped(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), {});
    // The state follows the command's name, which is in parentheses and may hold any.
    const std::size_t end = stat.rfind(')');
    // In "42 (run) T 1" the last parenthesis is at 7 and the state at 9.
    return pid != 0 && end != std::string::npos && stat.compare(end + 2, 1, "T") == 0;
}

void continueProcessWith(const std::string& program, const std::string& marker) {
    // Signalling pid 0 would reach the caller's whole process group.
    if (const pid_t pid = processWith(program, marker); pid != 0) {
        ::kill(pid, SIGCONT);
    }
}

}  // namespace testing_support
