#pragma once

// The one owner of POSIX file descriptors, and the errors of POSIX calls; included
// by the *_posix.cpp files of the platform only.

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform::posix {

// The failure of a call that set errno, as std::system_error; the text, when given,
// says why in the operator's words.
[[noreturn]] inline void fail(int error, const char* reason = nullptr) {
    if (reason != nullptr) {
        throw std::system_error(error, std::generic_category(), reason);
    }
    throw std::system_error(error, std::generic_category());
}

// A descriptor owned by one object, closed when destroyed; a negative one (a failed
// open) holds nothing.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            Descriptor old(fd_);
            fd_ = other.release();
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

    // Hands the descriptor over to whoever keeps it as a number.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

    // Closes now and says whether closing failed: for a file whose writes the close
    // may still report.
    void close() {
        if (::close(release()) != 0) {
            fail(errno);
        }
    }

private:
    int fd_ = -1;
};

}  // namespace platform::posix
