/*
 * Loads client libraries that are missing, lack the entry points, are complete or have just the
 * required ones, and checks the resulting error or table of function pointers. Loading fills a
 * ClientApi from one list of entry points; a missing required one stops the load, a missing
 * optional one stays null. Code that needs an optional one must then refuse with a client error
 * before calling through the pointer. The tests walk the same list by macro, so an entry added to
 * it is checked too. The joining of status texts is tested apart, without any library.
 */
#include "database/client_library.h"

#include <gtest/gtest.h>

#include "database/blob.h"
#include "database/connection.h"
#include "database/database_error.h"
#include "database/service_manager.h"
#include "database/transaction.h"

namespace {

// Gives the error text, or "loaded" when there was none, which matches no expected message and so
// fails the caller's comparison. A library that does load is released at once, since the returned
// pointer is dropped.
std::string errorOfLoading(const std::string& file) {
    try {
        db::ClientLibrary::load(file);
    } catch (const db::DatabaseError& error) {
        EXPECT_EQ(error.kind(), db::DatabaseError::Kind::Client);
        return error.what();
    }
    return "loaded";
}

#ifdef _WIN32
constexpr const char* kMissingLibrary = "C:\\nonexistent\\fbclient.dll";
// The bare default name, without a directory. On Windows it also differs from the file name in the
// path above.
constexpr const char* kNamedWhenMissing = "gds32.dll";
#else
constexpr const char* kMissingLibrary = "/nonexistent/libfbclient.so.2";
constexpr const char* kNamedWhenMissing = "libfbclient.so.2";
#endif

TEST(ClientLibrary, MissingLibraryGivesTheInstallMessageWithTheFileName) {
    EXPECT_EQ(errorOfLoading(kMissingLibrary), std::string("InterBase library ") + kMissingLibrary +
                                                   " not found in the path. Please install "
                                                   "InterBase to use this functionality");
    // Builds the text without loading anything, so the result doesn't depend on whether this
    // machine has the client installed.
    EXPECT_EQ(db::client_error::libraryNotFound(db::ClientLibrary::defaultFileName()),
              std::string("InterBase library ") + kNamedWhenMissing +
                  " not found in the path. Please install InterBase to use this functionality");
}

TEST(ClientLibrary, LibraryWithoutTheEntryPointsGivesTheSystemLookupMessage) {
    const std::string message = errorOfLoading(STAND_IN_CLIENT_LIBRARY);
#ifdef _WIN32
    // The library's full path, then the entry point and the system's reason.
    EXPECT_NE(message.find(std::string(STAND_IN_CLIENT_LIBRARY) +
                           ": entry point isc_attach_database not found ("),
              std::string::npos)
        << message;
#else
    // The text comes from the system's dynamic loader and already begins with the path, so it can
    // be compared whole.
    EXPECT_EQ(message,
              std::string(STAND_IN_CLIENT_LIBRARY) + ": undefined symbol: isc_attach_database");
#endif
}

// Each entry point of the list: its name, whether it is required, and whether a
// library resolved it.
struct Resolved {
    std::string name;
    bool required;
    bool resolved;
};

// Expands the list once per entry point: the symbol becomes the name as text, the kind is compared
// with Required, and the member of the api is tested for null. The member rollback_retaining, for
// example, goes with the symbol isc_rollback_retaining. The result keeps the order of the list.
std::vector<Resolved> resolvedEntryPoints(const db::ClientApi& api) {
    std::vector<Resolved> entries;
#define RESOLVED_ENTRY(member, symbol, kind) \
    entries.push_back(                       \
        {#symbol, db::EntryPoint::kind == db::EntryPoint::Required, api.member != nullptr});
    DB_CLIENT_ENTRY_POINTS(RESOLVED_ENTRY)
#undef RESOLVED_ENTRY
    return entries;
}

TEST(ClientLibrary, RealLibraryResolvesEveryEntryPoint) {
    const db::ClientLibrary& library = db::ClientLibrary::shared();
    const std::vector<Resolved> entries = resolvedEntryPoints(library.api());
    // Guards the loop below, which would pass on an empty list without checking anything.
    EXPECT_GT(entries.size(), 20U);
    for (const Resolved& entry : entries) {
        EXPECT_TRUE(entry.resolved) << entry.name;
    }
    EXPECT_EQ(std::string(db::entryPointName(&db::ClientApi::rollback_retaining)),
              "isc_rollback_retaining");
    // Repeated calls must return the same object, not load the library again.
    EXPECT_EQ(&library, &db::ClientLibrary::shared());
}

TEST(ClientLibrary, LibraryWithOnlyTheRequiredEntryPointsLoadsAndLeavesTheOthersNull) {
    const std::unique_ptr<db::ClientLibrary> library =
        db::ClientLibrary::load(STAND_IN_REQUIRED_CLIENT_LIBRARY);
    std::vector<std::string> missing;
    for (const Resolved& entry : resolvedEntryPoints(library->api())) {
        // Works both ways: a required entry must be resolved, and an optional one must be null
        // rather than point at something else.
        EXPECT_EQ(entry.resolved, entry.required) << entry.name;
        if (!entry.resolved) {
            missing.push_back(entry.name);
        }
    }
    // Compared in list order, so moving an optional entry point in the list changes this
    // expectation as well.
    EXPECT_EQ(missing,
              (std::vector<std::string>{
                  "isc_create_blob2", "isc_put_segment", "isc_blob_info", "isc_service_attach",
                  "isc_service_start", "isc_service_query", "isc_service_detach",
                  "isc_decode_sql_date", "isc_decode_sql_time", "isc_decode_timestamp"}));

    // Writing a blob needs two of them: refused with a client error before any call.
    db::Connection connection(*library, 3);
    // Neither the connection nor the transaction is opened. The missing entry point must therefore
    // be noticed before their state is looked at, or the error would be about a closed database.
    db::Transaction transaction(connection);
    try {
        db::writeBlob(connection, transaction, "x");
        ADD_FAILURE() << "no error";
    } catch (const db::DatabaseError& error) {
        EXPECT_EQ(error.kind(), db::DatabaseError::Kind::Client);
        EXPECT_STREQ(error.what(), "The client library has no entry point isc_create_blob2");
    }
    // So does a backup, which needs the services manager's.
    try {
        // Takes the function table directly, without a connection. The paths need not exist,
        // because the refusal comes before they are used.
        db::backupDatabase(library->api(), "/d/P.fdb", {}, "/d/P.fbk");
        ADD_FAILURE() << "no error";
    } catch (const db::DatabaseError& error) {
        EXPECT_EQ(error.kind(), db::DatabaseError::Kind::Client);
        EXPECT_STREQ(error.what(), "The client library has no entry point isc_service_attach");
    }
}

TEST(StatusTexts, AreJoinedWithLineBreaksAndLoseOneFinalFullStop) {
    struct Case {
        std::vector<std::string> texts;
        std::string message;
    };
    // A line break is put between texts unless the one before already ends in a line feed: "line
    // one\n" and "line two." give a single break. An empty text still gets its break, so "a" and
    // "" give "a\r\n". Just one full stop goes at the end, so "ends.." keeps one.
    const std::vector<Case> cases = {
        {{"deadlock", "update conflicts with concurrent update",
          "concurrent transaction number is 12"},
         "deadlock\r\nupdate conflicts with concurrent update\r\nconcurrent transaction number "
         "is 12"},
        {{"line one\n", "line two."}, "line one\nline two"},
        {{"ends.."}, "ends."},
        {{"a", ""}, "a\r\n"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db::joinStatusTexts(c.texts), c.message);
    }
}

}  // namespace
