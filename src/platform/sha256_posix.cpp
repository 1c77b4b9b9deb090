/*
 * Computes SHA-256 through OpenSSL's EVP calls, on one context that lives as long as the digest
 * object. The constructor allocates and initialises it, update() feeds it and finish() takes the
 * 32 bytes out. A call that does not return 1 becomes a std::system_error carrying the text from
 * OpenSSL's error queue.
 */
#include <openssl/err.h>
#include <openssl/evp.h>

#include <system_error>

#include "platform/sha256.h"

namespace platform {

namespace {

// OpenSSL's own reason, when it gives one.
[[noreturn]] void fail(const char* call) {
    char reason[256] = "";
    ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
    // Drops what is still queued for this thread, so that a later failure does not report an old
    // reason.
    ERR_clear_error();
    throw std::system_error(std::make_error_code(std::errc::io_error),
                            std::string(call) + ": " + reason);
}

}  // namespace

struct Sha256::State {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free};
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    if (!state_->context) {
        throw std::system_error(std::make_error_code(std::errc::not_enough_memory),
                                "EVP_MD_CTX_new");
    }
    if (EVP_DigestInit_ex(state_->context.get(), EVP_sha256(), nullptr) != 1) {
        fail("EVP_DigestInit_ex");
    }
}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
    if (EVP_DigestUpdate(state_->context.get(), bytes.data(), bytes.size()) != 1) {
        fail("EVP_DigestUpdate");
    }
}

Sha256::Digest Sha256::finish() {
    Digest digest{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(state_->context.get(), digest.data(), &size) != 1 ||
        size != digest.size()) {
        fail("EVP_DigestFinal_ex");
    }
    return digest;
}

}  // namespace platform
