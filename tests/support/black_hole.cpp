/*
 * Listens on a loopback port picked by the kernel but has no accept call, so the kernel completes
 * handshakes from the backlog while a client's request stays unread; database() puts that port
 * into the name a client connects to.
 */
#include "support/black_hole.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace testing_support {

BlackHole::BlackHole() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    if (fd_ < 0 || ::bind(fd_, generic, sizeof address) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, generic, &length) != 0) {
        // Saved first because close() may change errno; the destructor does not run when the
        // constructor throws.
        const int error = errno;
        close();
        throw std::system_error(error, std::generic_category(), "black hole");
    }
    port_ = ntohs(address.sin_port);
}

BlackHole::~BlackHole() {
    close();
}

std::string BlackHole::database() const {
    return "127.0.0.1/" + std::to_string(port_) + ":/x.fdb";
}

void BlackHole::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace testing_support
