/*
 * Relays TCP connections between loopback clients and a loopback server port, holding each one
 * before the server is contacted. One thread accepts, and each accepted client gets a thread that
 * waits out the delay, connects to the target and copies bytes both ways until either side ends.
 * These threads also poll one shared stop pipe, which the destructor writes to before it joins
 * them.
 */
#include "support/delaying_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace testing_support {

namespace {

void closeDescriptor(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Waits until fd is readable or the stop pipe is; false once stopped.
bool waitReadable(int fd, int stop, int timeoutMs) {
    // The stop pipe is polled beside fd, so a stop wins even when both are ready.
    std::array<pollfd, 2> fds{{{fd, POLLIN, 0}, {stop, POLLIN, 0}}};
    int ready = 0;
    do {
        ready = ::poll(fds.data(), fds.size(), timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready >= 0 && fds[1].revents == 0;
}

// Passes what one side has to the other; false when either side is done.
bool pass(int from, int to) {
    std::array<char, 16384> buffer{};
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    // Zero is the end of the stream and a negative value an error; both end the relay.
    if (got <= 0) {
        return false;
    }
    ssize_t done = 0;
    // A write may take only part of the buffer: if 10000 of 16384 bytes go out, the next round
    // sends the other 6384 from offset 10000.
    while (done < got) {
        const ssize_t written = ::write(to, buffer.data() + done, static_cast<size_t>(got - done));
        if (written <= 0) {
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace

DelayingProxy::DelayingProxy(int targetPort, std::chrono::milliseconds delay)
    : targetPort_(targetPort),
      delay_(delay),
      listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    int stop[2] = {-1, -1};
    // The port is still 0 at bind, so the system picks a free one, and getsockname puts it into
    // address for port_.
    if (listener_ < 0 || ::bind(listener_, generic, sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, generic, &length) != 0 ||
        ::pipe2(stop, O_CLOEXEC) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        closeDescriptor(listener_);
        throw std::system_error(error, std::generic_category(), "delaying proxy");
    }
    stopRead_ = stop[0];
    stopWrite_ = stop[1];
    port_ = ntohs(address.sin_port);
    // Started last, since the thread uses the listener and the stop pipe at once.
    acceptor_ = std::thread([this] { acceptConnections(); });
}

DelayingProxy::~DelayingProxy() {
    const char byte = 1;
    // Nobody reads this byte, so the pipe stays readable and one write wakes every poll, present
    // or later.
    [[maybe_unused]] const ssize_t written = ::write(stopWrite_, &byte, 1);
    // Joined before the loop: after this nothing adds to threads_.
    acceptor_.join();
    for (std::thread& thread : threads_) {
        thread.join();
    }
    closeDescriptor(listener_);
    closeDescriptor(stopRead_);
    closeDescriptor(stopWrite_);
}

std::string DelayingProxy::url(const std::string& serverPath) const {
    return "127.0.0.1/" + std::to_string(port_) + ":" + serverPath;
}

void DelayingProxy::acceptConnections() {
    while (waitReadable(listener_, stopRead_, -1)) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        // Counted before the hold, so accepted() includes clients still waiting.
        ++accepted_;
        const std::lock_guard<std::mutex> lock(threadsMutex_);
        threads_.emplace_back([this, client] { forward(client); });
    }
}

void DelayingProxy::forward(int client) {
    int server = -1;
    const auto delayMs = static_cast<int>(delay_.count());
    // The hold: only a stop ends it early.
    std::array<pollfd, 1> stop{{{stopRead_, POLLIN, 0}}};
    // Zero means the full delay passed; a stop makes poll return 1, and the client is closed
    // without contacting the server.
    if (::poll(stop.data(), stop.size(), delayMs) == 0) {
        server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(targetPort_));
        if (server >= 0 &&
            ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            for (;;) {
                std::array<pollfd, 3> fds{
                    {{client, POLLIN, 0}, {server, POLLIN, 0}, {stopRead_, POLLIN, 0}}};
                if (::poll(fds.data(), fds.size(), -1) < 0 || fds[2].revents != 0) {
                    break;
                }
                // Any event counts, not just POLLIN: after a hang-up the read in pass reports the
                // end.
                if ((fds[0].revents != 0 && !pass(client, server)) ||
                    (fds[1].revents != 0 && !pass(server, client))) {
                    break;
                }
            }
        }
    }
    closeDescriptor(server);
    closeDescriptor(client);
}

}  // namespace testing_support
