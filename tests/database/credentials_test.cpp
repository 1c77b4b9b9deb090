#include "database/credentials.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "database/database_error.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

std::filesystem::path writeFile(const TempDir& dir, const std::string& text, mode_t mode) {
    const auto file = dir.file("Project1.credentials");
    std::ofstream(file, std::ios::binary) << text;
    ::chmod(file.c_str(), mode);
    return file;
}

std::string loadError(const std::filesystem::path& file) {
    try {
        db::loadCredentials(file);
    } catch (const db::DatabaseError& error) {
        return error.what();
    }
    return "";
}

TEST(Credentials, OwnerOnlyFileGivesItsLinesAsConnectionParameters) {
    TempDir dir;
    const auto file = writeFile(dir, "user_name=sysdba\r\npassword=pa ss=word\n", 0600);
    EXPECT_EQ(db::loadCredentials(file),
              (std::vector<std::string>{"user_name=sysdba", "password=pa ss=word"}));
}

TEST(Credentials, RefusesUnsafeOrBrokenFilesWithoutShowingThePassword) {
    TempDir dir;
    struct Case {
        std::string text;
        mode_t mode;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"user_name=a\npassword=topsecret\n", 0644, "accessibile ad altri utenti"},
        {"user_name=a\npassword=topsecret\n", 0660, "accessibile ad altri utenti"},
        {"user_name=a\n", 0600, "deve contenere"},
        {"user_name=a\npassword=topsecret\nrole=x\n", 0600, "riga non valida"},
        {"user_name=a\npassword=" + std::string(256, 't') + "\n", 0600, "255 byte"},
    };
    for (const Case& c : cases) {
        const std::string message = loadError(writeFile(dir, c.text, c.mode));
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        EXPECT_EQ(message.find("topsecret"), std::string::npos) << message;
        EXPECT_EQ(message.find("tttttttt"), std::string::npos) << message;
    }
    EXPECT_NE(loadError(dir.file("missing")).find("non esiste"), std::string::npos);
}

}  // namespace
