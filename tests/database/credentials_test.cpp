/*
 * Writes small credentials files into a temporary folder, hands them to the loader and compares
 * either the returned lines or the Italian text of the refusal. The cases cover syntax, size,
 * permission bits, owner and kind of file. The later tests check which of two folders the file is
 * taken from and how the user's folder follows from two environment variables, which are changed
 * through an object that puts them back.
 */
#include "database/credentials.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "database/database_error.h"
#include "platform/user_folders.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Sets the mode with chmod, because the mode a new file gets depends on the umask. The stream is a
// temporary, so it is flushed and closed before the mode changes.
fs::path writeFile(const fs::path& file, const std::string& text, mode_t mode = 0600) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    ::chmod(file.c_str(), mode);
    return file;
}

fs::path writeFile(const TempDir& dir, const std::string& text, mode_t mode) {
    return writeFile(dir.file("Project1.credentials"), text, mode);
}

// An accepted file gives an empty string, in which no expected text can be found, so a wrongly
// accepted file fails the caller's check.
std::string loadError(const fs::path& file) {
    try {
        db::loadCredentials(file);
    } catch (const db::DatabaseError& error) {
        return error.what();
    }
    return "";
}

std::string repeated(const std::string& line, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += line;
    }
    return text;
}

TEST(Credentials, OwnerOnlyFileGivesItsLinesAsConnectionParameters) {
    TempDir dir;
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // Covers both line ends, a last line without one, indented comments, and values kept as they
    // are: "pa ss=word" keeps its blank and its second equals sign. Lines come back in file order,
    // and a 255-byte value and an empty password are accepted.
    const std::vector<Case> cases = {
        {"user_name=sysdba\r\npassword=pa ss=word\n", {"user_name=sysdba", "password=pa ss=word"}},
        {"# set up by the installer\r\n\r\n  \t\r\n  # note\npassword=p\nuser_name=u",
         {"password=p", "user_name=u"}},
        // Many lines are fine while the file stays within its size.
        {repeated("#\n", 3000) + "user_name=u\npassword=p\n", {"user_name=u", "password=p"}},
        {"user_name=" + std::string(255, 'u') + "\npassword=\n",
         {"user_name=" + std::string(255, 'u'), "password="}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db::loadCredentials(writeFile(dir, c.text, 0600)), c.lines) << c.text;
    }
}

// The backup folder stays with the program: never a connection parameter.
TEST(Credentials, ABackupFolderLineNamesTheFolderAndIsNoParameter) {
    TempDir dir;
    // The value starts after the first equals sign, so " = studio" stays part of the folder's
    // name.
    const db::ProgramSetting setting = db::loadSetting(
        writeFile(dir, "user_name=u\nbackup_folder=/srv/copie = studio\npassword=p\n", 0600));
    EXPECT_EQ(setting.credentials, (std::vector<std::string>{"user_name=u", "password=p"}));
    EXPECT_EQ(setting.backupFolder, "/srv/copie = studio");
    EXPECT_EQ(db::loadSetting(writeFile(dir, "user_name=u\npassword=p\n", 0600)).backupFolder, "");
}

TEST(Credentials, RefusesUnsafeOrBrokenFilesWithoutShowingThePassword) {
    TempDir dir;
    struct Case {
        std::string text;
        mode_t mode;
        std::string expected;
    };
    const std::string pair = "user_name=a\npassword=topsecret\n";
    const std::vector<Case> cases = {
        {pair, 0644, "accessibile ad altri utenti"},
        {pair, 0660, "accessibile ad altri utenti"},
        {pair, 0601, "accessibile ad altri utenti"},
        {"user_name=a\n", 0600, "deve contenere"},
        {"", 0600, "deve contenere"},
        {pair + "role=x\n", 0600, "riga non valida (riga 3)"},
        {"user_name=a\npasword=topsecret\n", 0600, "riga non valida (riga 2)"},
        {"user_name=a\n password=topsecret\n", 0600, "riga non valida (riga 2)"},
        {"user_name=a\ntopsecret\n", 0600, "riga non valida (riga 2)"},
        {"user_name=a\npassword=" + std::string(256, 't') + "\n", 0600, "255 byte"},
        {pair + "password=topsecret\n", 0600, "più di una riga password= (riga 3)"},
        {pair + "user_name=b\n", 0600, "più di una riga user_name= (riga 3)"},
        {pair + "backup_folder=/a\nbackup_folder=/b\n", 0600,
         "più di una riga backup_folder= (riga 4)"},
        // 3,000 such lines fit the size but not what a connection can send.
        {repeated("user_name=uuuuuuuuuu\n", 3000) + "password=topsecret\n", 0600,
         "più di una riga user_name= (riga 2)"},
        {pair + repeated("# " + std::string(98, 'x') + "\n", 655), 0600, "65536 byte"},
        {pair + std::string(65536 - pair.size(), '\n') + "#", 0600, "65536 byte"},
    };
    for (const Case& c : cases) {
        const std::string message = loadError(writeFile(dir, c.text, c.mode));
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        EXPECT_EQ(message.find("topsecret"), std::string::npos) << message;
        EXPECT_EQ(message.find("tttttttt"), std::string::npos) << message;
    }
    EXPECT_NE(loadError(dir.file("missing")).find("non esiste"), std::string::npos);
    // Exactly at the size limit the file is read.
    EXPECT_EQ(
        db::loadCredentials(writeFile(dir, pair + std::string(65536 - pair.size(), '\n'), 0600))
            .size(),
        2U);
}

TEST(Credentials, RefusesWhatIsNotARegularFileOfTheUserAtOnce) {
    TempDir dir;
    const std::string pair = "user_name=a\npassword=topsecret\n";
    // Loads by itself, as the end of the test checks, so the link to it is refused for being a
    // link and not for what it leads to.
    const fs::path good = writeFile(dir.file("good"), pair);
    struct Case {
        const char* what;
        fs::path (*make)(const TempDir& dir, const fs::path& good);
        std::string expected;
    };
    const std::vector<Case> cases = {
        // Without a writer a FIFO would block the opening for ever.
        {"fifo",
         [](const TempDir& d, const fs::path&) {
             // The FIFO and the folder below get owner-only modes, so that their refusal is about
             // their kind and not their permissions.
             fs::path fifo = d.file("fifo");
             ::mkfifo(fifo.c_str(), 0600);
             return fifo;
         },
         "non è un file normale"},
        {"symlink",
         [](const TempDir& d, const fs::path& target) {
             fs::create_symlink(target, d.file("link"));
             return d.file("link");
         },
         "collegamento simbolico"},
        {"folder",
         [](const TempDir& d, const fs::path&) {
             fs::create_directory(d.file("folder"));
             ::chmod(d.file("folder").c_str(), 0700);
             return d.file("folder");
         },
         "non è un file normale"},
        {"device", [](const TempDir&, const fs::path&) { return fs::path("/dev/null"); },
         "non è un file normale"},
    };
    for (const Case& c : cases) {
        const std::string message = loadError(c.make(dir, good));
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.what << ": " << message;
    }
    EXPECT_EQ(db::loadCredentials(good).size(), 2U);
}

TEST(Credentials, RefusesAFileOfAnotherUser) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    TempDir dir;
    const fs::path file = writeFile(dir, "user_name=a\npassword=topsecret\n", 0600);
    // Root can open the file whatever its owner and mode, so the refusal must come from a check of
    // the owner and not from a failed open.
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);  // nobody
    EXPECT_NE(loadError(file).find("appartiene a un altro utente"), std::string::npos)
        << loadError(file);
}

TEST(CredentialsFile, TheUserConfigurationFolderComesFirstWhateverStandsThere) {
    TempDir dir;
    const fs::path config = dir.file("config");
    const fs::path program = dir.file("program");
    fs::create_directories(config);
    fs::create_directories(program);
    const fs::path inConfig = config / db::kCredentialsFileName;
    const fs::path besideProgram = program / db::kCredentialsFileName;
    struct Case {
        const char* what;
        void (*prepare)(const fs::path& inConfig);
        bool configChosen;
    };
    // The dangling link leads to a name that does not exist, so a check that followed links would
    // miss it; it must still count as present. A folder of that name counts too.
    const std::vector<Case> cases = {
        {"nothing", [](const fs::path&) {}, false},
        {"file", [](const fs::path& f) { writeFile(f, "user_name=a\npassword=b\n"); }, true},
        {"dangling link", [](const fs::path& f) { fs::create_symlink(f.string() + ".none", f); },
         true},
        {"folder", [](const fs::path& f) { fs::create_directory(f); }, true},
    };
    for (const Case& c : cases) {
        fs::remove_all(inConfig);
        c.prepare(inConfig);
        EXPECT_EQ(db::credentialsFile(config, program), c.configChosen ? inConfig : besideProgram)
            << c.what;
    }
    fs::remove_all(inConfig);
    // A configuration folder that does not exist and an empty path both lead to the file beside
    // the program, though that file does not exist either.
    EXPECT_EQ(db::credentialsFile(dir.file("no/such/folder"), program), besideProgram);
    EXPECT_EQ(db::credentialsFile({}, program), besideProgram);
}

// Sets or unsets an environment variable for the life of the object.
class ScopedVariable {
public:
    // Copies the old value before the change, because setenv may invalidate the text getenv
    // returned. Only the pointer to the name is kept, so the name must outlive the object, as a
    // literal does.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    // Empty when the variable was not set, which keeps that apart from a variable set to an empty
    // text.
    std::optional<std::string> old_;
};

TEST(CredentialsFile, UserConfigurationFolderFollowsTheBaseDirectoryRules) {
    struct Case {
        const char* config;
        const char* home;
        fs::path expected;
    };
    // An absolute XDG_CONFIG_HOME wins; unset, empty or relative, it gives way to .config under
    // HOME. With it unset and HOME relative the result is an empty path, which credentialsFile()
    // above answers with the program's folder.
    const std::vector<Case> cases = {
        {"/cfg", "/home/op", "/cfg/Project1"},
        {nullptr, "/home/op", "/home/op/.config/Project1"},
        {"", "/home/op", "/home/op/.config/Project1"},
        {"relative/cfg", "/home/op", "/home/op/.config/Project1"},
        {nullptr, "relative", ""},
    };
    for (const Case& c : cases) {
        const ScopedVariable config("XDG_CONFIG_HOME", c.config);
        const ScopedVariable home("HOME", c.home);
        EXPECT_EQ(platform::userConfigFolder(), c.expected)
            << (c.config ? c.config : "(unset)") << " " << c.home;
    }
}

}  // namespace
