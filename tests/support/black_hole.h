#pragma once

#include <string>

namespace testing_support {

// A server on 127.0.0.1 that accepts connections and never answers: the client
// library waits minutes for its reply.
class BlackHole {
public:
    // Throws std::system_error when it cannot listen.
    BlackHole();
    ~BlackHole();
    BlackHole(const BlackHole&) = delete;
    BlackHole& operator=(const BlackHole&) = delete;

    // A database name on it.
    std::string database() const;
    // Stops listening: the connections waiting on it are reset, and the client's
    // wait ends with an error.
    void close();

private:
    int fd_;
    int port_ = 0;
};

}  // namespace testing_support
