#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// A TCP proxy on 127.0.0.1 in front of a server's port that holds each connection
// for a while before it forwards it: a client's attach through it waits that long,
// then goes on as usual. Every connection is closed with the object.
class DelayingProxy {
public:
    // Throws std::system_error when it cannot listen.
    DelayingProxy(int targetPort, std::chrono::milliseconds delay);
    ~DelayingProxy();
    DelayingProxy(const DelayingProxy&) = delete;
    DelayingProxy& operator=(const DelayingProxy&) = delete;

    int port() const { return port_; }
    // The database name that reaches the server's file through the proxy.
    std::string url(const std::string& serverPath) const;
    // Connections accepted so far.
    int accepted() const { return accepted_.load(); }

private:
    void acceptConnections();
    void forward(int client);

    int targetPort_;
    std::chrono::milliseconds delay_;
    int listener_ = -1;
    int port_ = 0;
    // Written to when the proxy stops: wakes every thread that waits.
    int stopRead_ = -1;
    int stopWrite_ = -1;
    std::atomic<int> accepted_{0};
    std::mutex threadsMutex_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

}  // namespace testing_support
