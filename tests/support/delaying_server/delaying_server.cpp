// A throwaway server behind a delaying proxy, for the Windows window's tests under
// wine (tools/windows-real-client-test.sh), whose client reaches it through the
// bridge to this machine's client library.
//
// Usage: delaying_server MILLISECONDS FILE...
// Serves the database files as they are and prints, for each, the database name
// that reaches it through the proxy, one a line, then "ready". Runs until SIGTERM or
// SIGINT, also when its parent ends, then stops the server.

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "support/delaying_proxy.h"
#include "support/test_server.h"

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s MILLISECONDS FILE...\n", argv[0]);
        return 2;
    }
    // Taken below by sigwait, on this thread alone; the server's and the proxy's
    // threads are started after this and keep the mask.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    // A caller that dies leaves no server behind.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    try {
        testing_support::TestServer server;
        testing_support::DelayingProxy proxy(server.port(),
                                             std::chrono::milliseconds(std::stol(argv[1])));
        for (int i = 2; i < argc; ++i) {
            std::printf("%s\n", proxy.url(std::filesystem::absolute(argv[i]).string()).c_str());
        }
        std::printf("ready\n");
        std::fflush(stdout);
        int signal = 0;
        sigwait(&ending, &signal);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "delaying_server: %s\n", error.what());
        return 1;
    }
    return 0;
}
