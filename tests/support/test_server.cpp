// The server runs from a folder D of its own, so that parallel test processes and the
// machine's configuration stay apart. What it takes, as found on Firebird 3.0 (Debian):
//   D/root/firebird.conf  RemoteServicePort, RemoteBindAddress = 127.0.0.1 and
//                         SecurityDatabase = D/security3.fdb; nothing else. The plugins
//                         and firebird.msg are still found at their installed places.
//   D/root/intl/          copies of libfbintl.so and fbintl.conf; without them WIN1252
//                         and the other non-builtin character sets are "not installed".
//   D/lock/               its lock folder. The embedded engine of the test process locks
//                         in /tmp/firebird instead, so the two must never open the same
//                         file: the server's databases are reached through url() only.
//   D/security3.fdb       made by an embedded isql-fb with FIREBIRD=D/root and
//                         FIREBIRD_LOCK=D/lock, user SYSDBA without password.
// /usr/sbin/firebird then starts with those two variables and without -p, which would
// override the bind address. Only the child processes get the variables: the test
// process's own client library must keep its usual embedded setup.
#include "support/test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/firebird_tools.h"

namespace testing_support {

namespace {

constexpr const char* kServerProgram = "/usr/sbin/firebird";
constexpr const char* kIntlFolder = "/usr/lib/x86_64-linux-gnu/firebird/3.0/intl";
constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr auto kStopTimeout = std::chrono::seconds(5);
constexpr auto kPollInterval = std::chrono::milliseconds(20);

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port that the kernel handed out, kept bound until the server listens on it. Both
// sockets set SO_REUSEADDR and this one never listens, so the server can bind the port
// while no other process (another test's server, say) is given it meanwhile.
class PortReservation {
public:
    PortReservation() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        if (fd_ < 0) {
            throw std::system_error(errno, std::generic_category(), "socket");
        }
        const int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            const int error = errno;
            close(fd_);
            throw std::system_error(error, std::generic_category(), "bind 127.0.0.1:0");
        }
        port_ = ntohs(address.sin_port);
    }
    ~PortReservation() { close(fd_); }
    PortReservation(const PortReservation&) = delete;
    PortReservation& operator=(const PortReservation&) = delete;

    int port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

bool acceptsConnections(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const sockaddr_in address = loopback(port);
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

std::string fileContent(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Waits up to timeout for the child to end; true when it was reaped.
bool reaped(pid_t pid, std::chrono::steady_clock::duration timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const pid_t result = waitpid(pid, nullptr, WNOHANG);
        if (result == pid || (result < 0 && errno == ECHILD)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

void killAndReap(pid_t pid) {
    ::kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// fork rather than posix_spawn, for PR_SET_PDEATHSIG: a test process that crashes or is
// killed by ctest's timeout must not leave its server behind. (The signal follows the
// thread that forks, so a server must be started by a thread that outlives it.)
pid_t startServer(const std::vector<std::string>& environment, const std::filesystem::path& log) {
    std::vector<std::string> env = environment;
    std::vector<char*> envp = execPointers(env);
    std::string program = kServerProgram;
    std::array<char*, 2> argv{program.data(), nullptr};
    const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (logFd < 0) {
        throw std::system_error(errno, std::generic_category(), "open " + log.string());
    }
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid < 0) {
        const int error = errno;
        close(logFd);
        throw std::system_error(error, std::generic_category(), "fork");
    }
    if (pid == 0) {
        // The test process's database files and pipes are none of the server's
        // business; it ends on SIGTERM.
        execForkedChild(parent, argv[0], argv.data(), envp.data(), logFd, logFd, -1);
        _exit(127);
    }
    close(logFd);
    return pid;
}

// Waits for the started server to listen on its port: "" once it does, else why not
// (then it is gone and pid is -1).
std::string waitUntilListening(pid_t& pid, int port) {
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return WIFEXITED(status)
                       ? "it exited with status " + std::to_string(WEXITSTATUS(status))
                       : "it died of signal " + std::to_string(WTERMSIG(status));
        }
        // The reserved port cannot be anyone else's, so whoever listens is our server.
        if (acceptsConnections(port)) {
            return {};
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            killAndReap(pid);
            pid = -1;
            return "it did not listen within " +
                   std::to_string(
                       std::chrono::duration_cast<std::chrono::seconds>(kStartTimeout).count()) +
                   " s";
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

}  // namespace

TestServer::TestServer() : data_(dir_.path() / "data") {
    const std::filesystem::path root = dir_.path() / "root";
    const std::filesystem::path lock = dir_.path() / "lock";
    const std::filesystem::path security = dir_.path() / "security3.fdb";
    std::filesystem::create_directories(root / "intl");
    std::filesystem::create_directories(lock);
    std::filesystem::create_directories(data_);
    for (const char* name : {"libfbintl.so", "fbintl.conf"}) {
        const std::filesystem::path source = std::filesystem::path(kIntlFolder) / name;
        if (std::filesystem::exists(source)) {
            std::filesystem::copy_file(source, root / "intl" / name);
        }
    }

    const PortReservation reservation;
    port_ = reservation.port();
    {
        std::ofstream conf(root / "firebird.conf");
        conf << "RemoteServicePort = " << port_ << "\n"
             << "RemoteBindAddress = 127.0.0.1\n"
             << "SecurityDatabase = " << security.string() << "\n";
        if (!conf.flush()) {
            throw std::runtime_error("cannot write " + (root / "firebird.conf").string());
        }
    }

    const std::vector<std::string> serverVariables{"FIREBIRD=" + root.string(),
                                                   "FIREBIRD_LOCK=" + lock.string()};
    runIsql("CREATE DATABASE " + sqlLiteral(security.string()) + " USER " + sqlLiteral(kTestUser) +
                ";\nCREATE USER " + kTestUser + " PASSWORD " + sqlLiteral(kTestPassword) +
                ";\nCOMMIT;\n",
            serverVariables);

    const std::filesystem::path log = dir_.path() / "server.log";
    pid_ = startServer(environmentWith(serverVariables), log);
    const std::string failure = waitUntilListening(pid_, port_);
    if (failure.empty()) {
        return;
    }
    throw std::runtime_error("Firebird test server on 127.0.0.1:" + std::to_string(port_) +
                             " did not come up: " + failure + ". Its output:\n" + fileContent(log) +
                             "\n(see also /var/log/firebird/firebird3.0.log)");
}

TestServer::~TestServer() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    if (!reaped(pid_, kStopTimeout)) {
        killAndReap(pid_);
    }
    pid_ = -1;
}

std::string TestServer::url(const std::filesystem::path& file) const {
    const std::filesystem::path absolute = file.is_absolute() ? file : data_ / file;
    return "127.0.0.1/" + std::to_string(port_) + ":" + absolute.string();
}

const std::filesystem::path& TestServer::dataDir() const {
    return data_;
}

std::filesystem::path TestServer::createDatabase(const std::string& fileName,
                                                 const std::string& sql) {
    // Created through the server, which then owns the file; see the top of this file.
    std::filesystem::path file = data_ / fileName;
    runIsql("SET SQL DIALECT 3;\nCREATE DATABASE " + sqlLiteral(url(file)) + " USER " +
            sqlLiteral(kTestUser) + " PASSWORD " + sqlLiteral(kTestPassword) +
            " PAGE_SIZE 8192 DEFAULT CHARACTER SET NONE;\n" + sql + "\n;\nCOMMIT;\n");
    return file;
}

void TestServer::executeSql(const std::filesystem::path& file, const std::string& sql) {
    testing_support::executeSql(url(file), sql, 3);
}

void TestServer::kill() {
    if (pid_ > 0) {
        killAndReap(pid_);
        pid_ = -1;
    }
}

void TestServer::pause() const {
    if (pid_ > 0) {
        ::kill(pid_, SIGSTOP);
    }
}

void TestServer::resume() const {
    if (pid_ > 0) {
        ::kill(pid_, SIGCONT);
    }
}

}  // namespace testing_support
