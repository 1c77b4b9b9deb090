// A blob's text, written in segments and read back whole: a run's journal is one, up
// to tens of megabytes, so the text is sized once from the blob's own length rather
// than grown while it is read.

#include "database/blob.h"

#include <gtest/gtest.h>

#include "database/connection.h"
#include "database/transaction.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/temp_dir.h"

namespace {

TEST(Blob, ReadBackWholeInATextSizedAtOnce) {
    const testing_support::TempDir dir;
    const std::string database =
        testing_support::createDatabase(dir.file("b.fdb"), "create table B (T blob);", 3).string();
    auto connection = testing_support::makeConnection(database);
    connection->setConnected(true);
    db::Transaction transaction(*connection);
    transaction.start();
    for (const std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{3000017}}) {
        SCOPED_TRACE(size);
        std::string text(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            text[i] = static_cast<char>((i * 7919) % 251);
        }
        const ISC_QUAD id = db::writeBlob(*connection, transaction, text);
        const std::string back = db::readBlob(*connection, transaction, id);
        EXPECT_EQ(back, text);
        // Grown while read, it would hold up to twice its size.
        EXPECT_LE(back.capacity(), std::max<std::size_t>(size, 15));
    }
    transaction.rollback();
}

}  // namespace
