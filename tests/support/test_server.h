#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace testing_support {

// A throwaway Firebird server on 127.0.0.1 with a port, configuration, lock folder
// and security database of its own (SYSDBA / kTestPassword), stopped with the
// object. Start it from a thread that outlives it: the server is also killed when the
// thread that started it ends, so that a crashed test leaves no server behind.
class TestServer {
public:
    TestServer();  // starts it; throws std::runtime_error when it cannot
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int port() const { return port_; }
    // The database name that reaches this server for a file path; a relative path is
    // taken within dataDir().
    std::string url(const std::filesystem::path& file) const;
    // A folder for database files that the server may open.
    const std::filesystem::path& dataDir() const;
    // Creates a database on this server (dialect 3) and runs the SQL in it.
    std::filesystem::path createDatabase(const std::string& fileName, const std::string& sql);
    void executeSql(const std::filesystem::path& file, const std::string& sql);

    // Ends the server process at once (SIGKILL), as a crash would.
    void kill();
    bool running() const { return pid_ > 0; }
    // SIGSTOP and SIGCONT: a server that keeps its connections but never answers, as
    // behind a cut network, and then answers again.
    void pause() const;
    void resume() const;

private:
    TempDir dir_;
    std::filesystem::path data_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace testing_support
