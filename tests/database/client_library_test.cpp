#include "database/client_library.h"

#include <gtest/gtest.h>

#include "database/database_error.h"

namespace {

std::string errorOfLoading(const std::string& file) {
    try {
        db::ClientLibrary::load(file);
    } catch (const db::DatabaseError& error) {
        EXPECT_EQ(error.kind(), db::DatabaseError::Kind::Client);
        return error.what();
    }
    return "loaded";
}

TEST(ClientLibrary, MissingLibraryGivesTheInstallMessageWithTheFileName) {
    EXPECT_EQ(errorOfLoading("/nonexistent/libfbclient.so.2"),
              "InterBase library /nonexistent/libfbclient.so.2 not found in the path. "
              "Please install InterBase to use this functionality");
    EXPECT_EQ(db::client_error::libraryNotFound(db::ClientLibrary::defaultFileName()),
              "InterBase library libfbclient.so.2 not found in the path. Please install "
              "InterBase to use this functionality");
}

TEST(ClientLibrary, LibraryWithoutTheEntryPointsGivesTheSystemLookupMessage) {
    EXPECT_EQ(errorOfLoading(STAND_IN_CLIENT_LIBRARY),
              std::string(STAND_IN_CLIENT_LIBRARY) + ": undefined symbol: isc_attach_database");
}

TEST(ClientLibrary, RealLibraryResolvesEveryEntryPoint) {
    const db::ClientLibrary& library = db::ClientLibrary::shared();
    EXPECT_NE(library.api().attach_database, nullptr);
    EXPECT_NE(library.api().decode_timestamp, nullptr);
    EXPECT_EQ(&library, &db::ClientLibrary::shared());
}

TEST(StatusTexts, AreJoinedWithLineBreaksAndLoseOneFinalFullStop) {
    struct Case {
        std::vector<std::string> texts;
        std::string message;
    };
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
