/*
 * Compares the byte strings handed to the Firebird client library with expected ones put together
 * by hand. Database and service attachments take the same credential lines but start differently,
 * and a backup request uses wider lengths. Values that do not fit must be refused without
 * appearing in the message. A further test checks how the service name is derived from a database
 * name.
 */
#include "database/parameter_buffers.h"

#include <gtest/gtest.h>
#include <ibase.h>

#include "database/database_error.h"
#include "database/database_name.h"
#include "database/service_manager.h"

namespace {

// Takes ints so that the library's constants and computed lengths can be listed without casts.
std::string bytes(std::initializer_list<int> values) {
    std::string result;
    for (int v : values) {
        result += static_cast<char>(v);
    }
    return result;
}

TEST(DatabaseParameterBuffer, HoldsUserAndPasswordInLineOrderWithBytesUnchanged) {
    // After the version byte each line becomes a tag, a one-byte length and the value: 6 for
    // "sysdba", 5 for the password with its blank and both quotes.
    EXPECT_EQ(db::buildDatabaseParameterBuffer({"user_name=sysdba", "password=x y'\""}),
              bytes({isc_dpb_version1, isc_dpb_user_name, 6}) + "sysdba" +
                  bytes({isc_dpb_password, 5}) + "x y'\"");
    // The order of the lines decides the order in the buffer, and the blanks around the u count,
    // giving length 3.
    EXPECT_EQ(db::buildDatabaseParameterBuffer({"password=p", "user_name= u "}),
              bytes({1, 29, 1}) + "p" + bytes({28, 3}) + " u ");
    EXPECT_EQ(db::buildDatabaseParameterBuffer({}), bytes({1}));
}

TEST(DatabaseParameterBuffer, RefusesLongValuesAndUnknownLinesWithoutShowingTheValue) {
    // One byte more than a one-byte length can express.
    const std::string secret(256, 's');
    try {
        db::buildDatabaseParameterBuffer({"user_name=a", "password=" + secret});
        FAIL() << "a 256-byte password was accepted";
    } catch (const db::DatabaseError& error) {
        EXPECT_EQ(std::string(error.what()).find(secret.substr(0, 20)), std::string::npos);
        EXPECT_EQ(error.kind(), db::DatabaseError::Kind::Client);
    }
    // One version byte, the tag and the length make 3 bytes besides the 255 of the value.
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
    // 2978 lines make 1 + 11 * 2978 = 32,759 bytes, which is within 32,767; one line more makes
    // 32,770.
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

TEST(ServiceBuffers, AttachTakesTheLinesAsADatabaseDoesAndABackupNamesDatabaseAndFile) {
    EXPECT_EQ(db::buildServiceAttachBuffer({"user_name=sysdba", "password=x y"}),
              bytes({isc_spb_version, isc_spb_current_version, isc_spb_user_name, 6}) + "sysdba" +
                  bytes({isc_spb_password, 3}) + "x y");
    EXPECT_THROW(db::buildServiceAttachBuffer({"password=" + std::string(256, 'p')}),
                 db::DatabaseError);
    // Lengths in a backup request take two bytes, low byte first: 300 becomes 44 and 1, since 1 *
    // 256 + 44 = 300. A name of 65,536 bytes no longer fits and is refused below.
    const std::string file(300, 'f');
    EXPECT_EQ(db::buildBackupRequest("/d/P.fdb", file),
              bytes({isc_action_svc_backup, isc_spb_dbname, 8, 0}) + "/d/P.fdb" +
                  bytes({isc_spb_bkp_file, 300 % 256, 300 / 256}) + file);
    EXPECT_THROW(db::buildBackupRequest(std::string(65536, 'd'), "f"), db::DatabaseError);
}

TEST(ServiceTarget, TheServerPartOfANameReachesItsServicesManager) {
    struct Case {
        const char* name;
        const char* service;
        const char* path;
        bool onServer;
    };
    // The colon after a drive letter ends no server part, so "C:\\Tirvo" stays local while
    // "server:C:\\Dati" does not. In the inet form the first slash after the port separates and
    // the second begins the path. The xnet form counts as onServer although it names no host.
    for (const Case& c : std::initializer_list<Case>{
             {"/dati/Pazienti.fdb", "service_mgr", "/dati/Pazienti.fdb", false},
             {"C:\\Tirvo\\Pazienti.GDB", "service_mgr", "C:\\Tirvo\\Pazienti.GDB", false},
             {"Pazienti.fdb", "service_mgr", "Pazienti.fdb", false},
             {"server:C:\\Dati\\P.GDB", "server:service_mgr", "C:\\Dati\\P.GDB", true},
             {"127.0.0.1/3051:/d/P.fdb", "127.0.0.1/3051:service_mgr", "/d/P.fdb", true},
             {"[::1]/3051:/d/P.fdb", "[::1]/3051:service_mgr", "/d/P.fdb", true},
             {"inet://host:3051//d/P.fdb", "inet://host:3051/service_mgr", "/d/P.fdb", true},
             {"xnet://C:\\P.GDB", "xnet://service_mgr", "C:\\P.GDB", true},
             {"\\\\server\\C:\\P.GDB", "\\\\server\\service_mgr", "C:\\P.GDB", true},
         }) {
        SCOPED_TRACE(c.name);
        const db::ServiceTarget target = db::serviceTarget(c.name);
        EXPECT_EQ(target.serviceName, c.service);
        EXPECT_EQ(target.databasePath, c.path);
        EXPECT_EQ(target.onServer, c.onServer);
    }
}

TEST(TransactionParameterBuffer, IsVersion3ReadCommittedRecordVersionNoWait) {
    // The plain numbers pin the bytes themselves, and the second comparison ties them to the
    // library's names.
    EXPECT_EQ(db::buildTransactionParameterBuffer(), bytes({3, 15, 17, 7}));
    EXPECT_EQ(
        db::buildTransactionParameterBuffer(),
        bytes({isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait}));
}

TEST(TransactionParameterBuffer, ReadOnlyAddsTheReadAccessMode) {
    // The access mode is appended, and the bytes before it equal those of the buffer for writing.
    EXPECT_EQ(db::buildReadOnlyTransactionParameterBuffer(),
              bytes({isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait,
                     isc_tpb_read}));
}

}  // namespace
