// SHA-256 as the system's library takes it: the published test vectors, whole and
// piece by piece, and a digest that tells one changed byte.

#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <system_error>

namespace {

using platform::Sha256;
using platform::sha256Hex;

struct Vector {
    std::string bytes;
    const char* digest;
};

TEST(ContentDigest, GivesThePublishedVectors) {
    const Vector vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // Two blocks once padded.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string("\0", 1), "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d"},
    };
    for (const Vector& vector : vectors) {
        EXPECT_EQ(sha256Hex(vector.bytes), vector.digest) << vector.bytes.size() << " bytes";
    }
}

TEST(ContentDigest, PieceByPieceIsTheWholeDigest) {
    // A million 'a's in pieces of uneven sizes, none a multiple of the block.
    Sha256 million;
    for (std::size_t done = 0, piece = 1; done < 1000000; piece = piece % 997 + 13) {
        const std::size_t size = std::min(piece, 1000000 - done);
        million.add(std::string(size, 'a'));
        done += size;
    }
    EXPECT_EQ(million.finishHex(),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");

    // Split at every place across the block and padding boundaries, with empty pieces.
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += static_cast<char>(i * 7 + 3);
    }
    const std::string whole = sha256Hex(text);
    for (std::size_t split = 0; split <= text.size(); ++split) {
        Sha256 pieces;
        pieces.add(std::string_view(text).substr(0, split));
        pieces.add({});
        pieces.add(std::string_view(text).substr(split));
        EXPECT_EQ(pieces.finishHex(), whole) << "split at " << split;
    }
}

TEST(ContentDigest, OneChangedByteGivesAnotherDigest) {
    std::string journal(50000, 'x');
    const std::string before = sha256Hex(journal);
    for (const std::size_t where : {std::size_t{0}, journal.size() / 2, journal.size() - 1}) {
        std::string changed = journal;
        changed[where] = 'y';
        EXPECT_NE(sha256Hex(changed), before) << "byte " << where;
        EXPECT_EQ(sha256Hex(changed).size(), 64U);
    }
    EXPECT_NE(sha256Hex(journal + "x"), before);
    EXPECT_EQ(sha256Hex(journal), before);
}

TEST(ContentDigest, NothingIsAddedOnceFinished) {
    Sha256 digest;
    digest.add("abc");
    EXPECT_EQ(digest.finishHex(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_THROW(digest.add("d"), std::system_error);
    EXPECT_THROW(digest.finishHex(), std::system_error);
}

}  // namespace
