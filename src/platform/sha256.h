#pragma once

// SHA-256 from the system's own cryptographic library: OpenSSL's libcrypto, or
// BCrypt on Windows. Failures throw std::system_error.

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// A digest taken piece by piece, so that a large file can be hashed as it is
// written.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(std::string_view bytes);
    // The digest of everything added, as 64 lowercase hex digits; nothing may be
    // added afterwards.
    std::string finishHex();

private:
    using Digest = std::array<unsigned char, 32>;
    struct State;

    void update(std::string_view bytes);
    Digest finish();

    std::unique_ptr<State> state_;
    bool finished_ = false;
};

// The digest of the bytes, as 64 lowercase hex digits.
std::string sha256Hex(std::string_view bytes);

}  // namespace platform
