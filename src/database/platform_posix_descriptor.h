#pragma once

// A file descriptor owned by one object, shared by the POSIX implementations of the
// platform seams; included by *_posix.cpp files only.

#include <unistd.h>

namespace db::platform::posix {

// Closed when destroyed; a negative one (a failed open) holds nothing.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace db::platform::posix
