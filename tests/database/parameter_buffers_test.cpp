#include "database/parameter_buffers.h"

#include <gtest/gtest.h>
#include <ibase.h>

#include "database/database_error.h"

namespace {

std::string bytes(std::initializer_list<int> values) {
    std::string result;
    for (int v : values) {
        result += static_cast<char>(v);
    }
    return result;
}

TEST(DatabaseParameterBuffer, HoldsUserAndPasswordInLineOrderWithBytesUnchanged) {
    EXPECT_EQ(db::buildDatabaseParameterBuffer({"user_name=sysdba", "password=x y'\""}),
              bytes({isc_dpb_version1, isc_dpb_user_name, 6}) + "sysdba" +
                  bytes({isc_dpb_password, 5}) + "x y'\"");
    EXPECT_EQ(db::buildDatabaseParameterBuffer({"password=p", "user_name= u "}),
              bytes({1, 29, 1}) + "p" + bytes({28, 3}) + " u ");
    EXPECT_EQ(db::buildDatabaseParameterBuffer({}), bytes({1}));
}

TEST(DatabaseParameterBuffer, RefusesLongValuesAndUnknownLinesWithoutShowingTheValue) {
    const std::string secret(256, 's');
    try {
        db::buildDatabaseParameterBuffer({"user_name=a", "password=" + secret});
        FAIL() << "a 256-byte password was accepted";
    } catch (const db::DatabaseError& error) {
        EXPECT_EQ(std::string(error.what()).find(secret.substr(0, 20)), std::string::npos);
        EXPECT_EQ(error.kind(), db::DatabaseError::Kind::Client);
    }
    EXPECT_EQ(db::buildDatabaseParameterBuffer({"user_name=" + std::string(255, 'u')}).size(),
              3u + 255u);
    EXPECT_THROW(db::buildDatabaseParameterBuffer({"sql_role_name=admin"}), db::DatabaseError);
}

TEST(DatabaseParameterBuffer, RefusesABufferTheAttachCallCannotTakeAndKeepsOneThatFits) {
    // Each line takes 2 + 9 bytes after the version byte.
    struct Case {
        std::size_t lines;
        bool fits;
    };
    for (const Case& c : {Case{2978, true}, Case{2979, false}, Case{3000, false}}) {
        const std::vector<std::string> lines(c.lines, "password=topsecret");
        if (c.fits) {
            EXPECT_EQ(db::buildDatabaseParameterBuffer(lines).size(), 1 + 11 * c.lines);
            continue;
        }
        try {
            db::buildDatabaseParameterBuffer(lines);
            ADD_FAILURE() << c.lines << " lines were accepted";
        } catch (const db::DatabaseError& error) {
            EXPECT_EQ(error.kind(), db::DatabaseError::Kind::Client);
            EXPECT_NE(std::string(error.what()).find("32767"), std::string::npos) << error.what();
            EXPECT_EQ(std::string(error.what()).find("topsecret"), std::string::npos);
        }
    }
}

TEST(TransactionParameterBuffer, IsVersion3ReadCommittedRecordVersionNoWait) {
    EXPECT_EQ(db::buildTransactionParameterBuffer(), bytes({3, 15, 17, 7}));
    EXPECT_EQ(
        db::buildTransactionParameterBuffer(),
        bytes({isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait}));
}

TEST(TransactionParameterBuffer, ReadOnlyAddsTheReadAccessMode) {
    EXPECT_EQ(db::buildReadOnlyTransactionParameterBuffer(),
              bytes({isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait,
                     isc_tpb_read}));
}

}  // namespace
