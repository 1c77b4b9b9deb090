// The credentials setting of the window and the command line when none has been put
// in place yet, as after installing the package: the error tells where it belongs.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "database/credentials.h"
#include "database/database_error.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The mode is set by a separate chmod because the umask would otherwise affect it. The stream is a
// temporary, closed at the end of its statement, so the text is on disk before the mode changes.
void writeSetting(const fs::path& file, mode_t mode) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "user_name=u\npassword=secret\n";
    ::chmod(file.c_str(), mode);
}

// Returns an empty text when the setting loads, so a search for any expected phrase then fails.
// The first two paths are directories, the third is a file.
std::string loadError(const fs::path& config, const fs::path& program, const fs::path& delivered) {
    try {
        db::loadCredentialsSetting(config, program, delivered);
    } catch (const db::DatabaseError& error) {
        return error.what();
    }
    return "";
}

TEST(CredentialsSetting, NoSettingAnywhereSaysWhereItBelongsAndWhatToCopy) {
    testing_support::TempDir dir;
    const fs::path config = dir.file("config");
    const fs::path program = dir.file("program");
    const fs::path delivered = dir.file("etc") / db::kCredentialsFileName;
    // The program directory exists but is empty, while the config directory is not even created:
    // both must count as having no setting.
    fs::create_directories(program);
    writeSetting(delivered, 0600);
    struct Case {
        fs::path delivered;
        bool named;
    };
    // A delivered file that exists, a path with nothing there, and no path at all. Only the first
    // may be offered as the file to copy.
    for (const Case& c : {Case{delivered, true}, Case{dir.file("none"), false}, Case{{}, false}}) {
        SCOPED_TRACE(c.delivered);
        const std::string error = loadError(config, program, c.delivered);
        EXPECT_NE(error.find("non c'è né in " + config.string() + " né in " + program.string()),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find("Va messo in " + config.string()), std::string::npos) << error;
        EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
        // The search is for the path of the existing file in all three rounds, so in the last two
        // it must not be found.
        EXPECT_EQ(
            error.find("fornito con il programma è " + delivered.string()) != std::string::npos,
            c.named)
            << error;
        // The delivered file contains this password, and the message may name the file but not
        // show its content.
        EXPECT_EQ(error.find("secret"), std::string::npos) << error;
    }
}

TEST(CredentialsSetting, ASettingInEitherPlaceIsReadAndJudgedAsItStands) {
    testing_support::TempDir dir;
    const fs::path config = dir.file("config");
    const fs::path program = dir.file("program");
    const fs::path delivered = dir.file("delivered");
    const std::vector<std::string> lines{"user_name=u", "password=secret"};

    // At this point the config directory doesn't exist, so the lines can come only from the file
    // beside the program.
    writeSetting(program / db::kCredentialsFileName, 0600);
    EXPECT_EQ(db::loadCredentialsSetting(config, program, delivered).credentials, lines);

    // The user's own one comes first, and its faults are its own.
    writeSetting(config / db::kCredentialsFileName, 0644);
    // The file beside the program is still valid here. The error shows that a user's setting with
    // mode 0644 is reported, not passed over in favour of the other.
    EXPECT_NE(loadError(config, program, delivered).find("accessibile ad altri utenti"),
              std::string::npos);
    ::chmod((config / db::kCredentialsFileName).c_str(), 0600);
    // With this file gone, the lines read next must come from the config directory.
    fs::remove(program / db::kCredentialsFileName);
    EXPECT_EQ(db::loadCredentialsSetting(config, program, delivered).credentials, lines);
}

// Without a setting of the user's own, one beside the program that is another user's
// (an installation's) is not what the message is about: the user's own is missing.
TEST(CredentialsSetting, AnotherUsersSettingBesideTheProgramSaysWhereTheUsersOwnBelongs) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    testing_support::TempDir dir;
    const fs::path config = dir.file("config");
    const fs::path program = dir.file("program");
    // Mode 0600 is accepted in the test above, so here it is the owner alone that makes the
    // difference. Root could read the file regardless, which means the refusal doesn't come from a
    // failed open.
    writeSetting(program / db::kCredentialsFileName, 0600);
    ASSERT_EQ(::chown((program / db::kCredentialsFileName).c_str(), 65534, 65534), 0);  // nobody
    const std::string error = loadError(config, program, {});
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the message begins with this text.
    EXPECT_EQ(error.rfind("Mancano le credenziali dell'utente: " +
                              (config / db::kCredentialsFileName).string() + " non c'è",
                          0),
              0U)
        << error;
    EXPECT_NE(error.find("\"Project1 --init-credentials\""), std::string::npos) << error;
    EXPECT_EQ(error.find("secret"), std::string::npos) << error;
}

}  // namespace
