// The common mistakes of opening the two databases, each on real databases (and a
// throwaway server where one is needed): the window's error box and the command line
// both give a first line in Italian that says what happened, names the database and
// says what to do, with the engine's text after it.

#include <sys/stat.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "database/connection.h"
#include "renumbering/form/practice_form.h"
#include "support/child_process.h"
#include "support/firebird_tools.h"
#include "support/practice_fixture.h"
#include "support/practice_sql.h"
#include "support/test_server.h"
#include "texts/operator_texts.h"

namespace {

namespace fs = std::filesystem;
using renumbering::DatabaseSide;
using testing_support::ChildResult;
using testing_support::PracticeFixture;
using testing_support::TestServer;

// Puts each way of failing to open the two databases before both fronts: a PracticeForm driven in
// this process through ErrorBoxView, and the program started as a child with --check. A kMistakes
// row sets up its failure on a fresh Setting and returns the names to open; the parametrised test
// then runs the window and afterwards the command line on that same Opening, comparing both with
// the row's texts. The Firebird server starts when a row first asks for it and is shared by the
// later ones. Separate tests cover a missing backup folder, a data folder open to the group and a
// TMPDIR that names no folder.
const std::string kProgram = std::string(PROJECT1_BINARY_DIR) + "/Project1";

// The error box's text and nothing else: no other box is expected.
class ErrorBoxView : public renumbering::PracticeFormView {
public:
    // Takes the place of the window's two path boxes: a test fills it before create, and the form
    // reads and writes it through pathText and setPathText.
    std::map<DatabaseSide, std::string> paths;
    // A list and not a single text, so that a second box shows up in the size check.
    std::vector<std::string> errors;

    std::string pathText(DatabaseSide side) override { return paths[side]; }
    void setPathText(DatabaseSide side, const std::string& path) override { paths[side] = path; }
    void showPanel(bool /*shown*/) override {}
    void setProgressText(const std::string& /*text*/) override {}
    bool updateAppointmentsChecked() override { return true; }
    // ADD_FAILURE marks the test as failed but lets it go on; answering false then declines
    // whatever was asked.
    bool confirm(const std::string& question) override {
        ADD_FAILURE() << "unexpected question: " << question;
        return false;
    }
    void showMessage(const std::string& text) override {
        ADD_FAILURE() << "unexpected message: " << text;
    }
    void showError(const std::string& text) override { errors.push_back(text); }
    std::optional<std::string> chooseFile(const std::string& /*initialDir*/,
                                          const std::string& /*proposedFileName*/) override {
        ADD_FAILURE() << "unexpected file dialog";
        return std::nullopt;
    }
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Stops at \r as well as \n because the window's text breaks lines with "\r\n" and the command
// line's with "\n". A text without a break comes back whole. The tests use the length of the
// result as the offset where the engine's text begins.
std::string firstLine(const std::string& text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

// What one mistake's setting up leaves: the two names to open and, for a server that
// holds a file, the connection that holds it.
struct Opening {
    // What the user would have typed for this side, which need not be the right database: the
    // swapped row puts the configuration path here.
    std::string patients;
    std::string config;
    // Null for rows that need no open connection. The test keeps the Opening to its end, so the
    // file stays held while both fronts try it.
    std::unique_ptr<db::Connection> holder;
};

// A good pair, one server shared by the rows that need it, and the credentials file
// both fronts read.
class Setting {
public:
    // Takes a function and not a server, so that a row which never calls server() starts none.
    explicit Setting(std::function<TestServer&()> server)
        : server_(std::move(server)),
          practice(testing_support::patientInsertSql(1, 0, "7"),
                   testing_support::settingsRowSql({"A=AG"}) +
                       testing_support::appointmentTableSql("AG", {"7"})) {
        // The folders have to exist before the file is written. create_directories leaves their
        // rights to the umask, so both levels are then cut down to the owner.
        fs::create_directories(credentialsFile.parent_path());
        fs::permissions(practice.dir.path() / "config", fs::perms::owner_all);
        fs::permissions(credentialsFile.parent_path(), fs::perms::owner_all);
        writeCredentials(testing_support::kTestPassword);
    }

    // Replaces the whole file, which lets a row swap the good password for a wrong one after
    // construction. The stream is a temporary, closed before the rights are set.
    void writeCredentials(const std::string& password) {
        std::ofstream(credentialsFile)
            << "user_name=" << testing_support::kTestUser << "\npassword=" << password << "\n";
        fs::permissions(credentialsFile, fs::perms::owner_read | fs::perms::owner_write);
    }
    // Reads the file anew at each call, so the window gets the password as the row left it and not
    // as the constructor wrote it.
    std::vector<std::string> credentials() const {
        std::vector<std::string> lines;
        std::ifstream in(credentialsFile);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    TestServer& server() { return server_(); }
    std::string file(const std::string& name, const std::string& content) const {
        const fs::path path = practice.dir.file(name);
        std::ofstream(path) << content;
        return path.string();
    }

private:
    std::function<TestServer&()> server_;

public:
    // Must stay declared before credentialsFile, whose initialiser uses practice.dir: members are
    // initialised in the order of declaration.
    PracticeFixture practice;
    const fs::path credentialsFile = practice.dir.path() / "config/Project1/Project1.credentials";
};

// Filled by position. The fields with defaults come last so that ordinary rows can stop after
// engineSaid; a row that sets environment has to spell out windowAgain and commandAgain too.
struct Mistake {
    // Also becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores. The test body compares it with "AWrongPassword", so renaming that row would
    // silently drop its extra checks.
    const char* name;
    // Called inside the running test and not while the table is built, so only the current row's
    // files and server are set up.
    std::function<Opening(Setting&)> make;
    // A part of the first line, which side it names, and a part of the engine's text
    // that follows.
    const char* said;
    bool patientsSide;
    // The engine's own English wording, expected after the first line and not within it.
    const char* engineSaid;
    // What the window's line ends with, and the command line's, when not the usual
    // "press it again" and "run it again".
    const char* windowAgain = "premere di nuovo \"Apri Database\"";
    const char* commandAgain = "poi avviare di nuovo il comando.";
    // Set for the command line only ("NAME=value"), or nullptr.
    const char* environment = nullptr;
};

// Attaches through the server, so that the server process is the one holding the file. The name
// and the credentials have to be set before setConnected opens the connection.
std::unique_ptr<db::Connection> holdOnServer(const std::string& url) {
    auto connection = std::make_unique<db::Connection>(db::ClientLibrary::shared(), 3);
    connection->setParams(testing_support::testCredentials());
    connection->setDatabaseName(url);
    connection->setConnected(true);
    return connection;
}

const Mistake kMistakes[] = {
    {"SwappedDatabases",
     [](Setting& s) {
         // Both names are wrong here, but the complaint expected is the one about the patients
         // side. The file is a good database, so the engine's text is about a missing table and
         // not about the file.
         return Opening{s.practice.configPath, s.practice.patientsPath, nullptr};
     },
     "non ha la tabella ANAGRAFICA: non è il database dei pazienti. Forse i due database sono "
     "scambiati",
     true, "Table unknown"},
    {"SameFileTwice",
     [](Setting& s) {
         // The patients side is right this time, so the complaint falls on the configuration.
         return Opening{s.practice.patientsPath, s.practice.patientsPath, nullptr};
     },
     "non ha la tabella IMPOSTAZIONI: non è il database di configurazione", false, "Table unknown"},
    {"TheReportAsADatabase",
     [](Setting& s) {
         // A few dozen bytes, too short to hold a database header, hence the engine's remark about
         // the size.
         return Opening{s.file("Resoconto.csv", "CODICE_CLIENTE;VECCHIO;NUOVO\n1;7;1\n"),
                        s.practice.configPath, nullptr};
     },
     "non si legge come un database Firebird: forse è un altro file (un resoconto, un testo)", true,
     "File size is less than expected"},
    {"ALongTextAsADatabase",
     [](Setting& s) {
         // 20000 bytes get past the size check, so the engine rejects the content instead. The
         // Italian explanation begins the same as for the short file, although the engine's text
         // differs.
         return Opening{s.practice.patientsPath, s.file("Note.txt", std::string(20000, 'x')),
                        nullptr};
     },
     "non si legge come un database Firebird", false, "is not a valid database"},
    {"ALocalPathToAFileTheServerHolds",
     [](Setting& s) {
         const fs::path file =
             s.server().createDatabase("held.fdb", testing_support::anagraficaTableSql());
         // The holder goes through the server's URL while the program is given the plain path to
         // the same file. That clash is the mistake, and it lasts only as long as the holder is
         // connected.
         return Opening{file.string(), s.practice.configPath, holdOnServer(s.server().url(file))};
     },
     "è aperto da un server Firebird, e con un percorso locale non si può aprire insieme a lui. "
     "Indicarlo attraverso il server",
     true, "incompatible with current"},
    {"ADatabaseShutDown",
     [](Setting& s) {
         // "full" lets nobody attach, and "-force 0" shuts the database without a waiting time.
         const ChildResult gfix =
             testing_support::runChild("gfix", {"-shut", "full", "-force", "0", "-user",
                                                testing_support::kTestUser, s.practice.configPath});
         // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
         // return an Opening.
         EXPECT_TRUE(gfix.exitedWith(0)) << gfix.describe();
         return Opening{s.practice.patientsPath, s.practice.configPath, nullptr};
     },
     "è chiuso per manutenzione (shutdown, con gfix -shut)", false, "shutdown"},
    {"AWrongPassword",
     [](Setting& s) {
         // The database is created while the good password is still in the credentials file; only
         // then is the file rewritten. The name goes through the server, since it is the server
         // that checks the login.
         const fs::path file =
             s.server().createDatabase("login.fdb", testing_support::anagraficaTableSql());
         s.writeCredentials("not-the-password");
         return Opening{s.server().url(file), s.practice.configPath, nullptr};
     },
     "Il server ha rifiutato l'utente e la password delle credenziali per il database dei "
     "pazienti",
     true, "Your user name and password are not defined"},
    {"AServerThatDoesNotRun",
     [](Setting& s) {
         // Firebird's host/port:path form. Nothing is expected to listen on port 1, so the
         // connection fails before the path matters.
         return Opening{s.practice.patientsPath, "127.0.0.1/1:" + s.practice.configPath, nullptr};
     },
     "Il server 127.0.0.1, porta 1, non risponde per il database di configurazione", false,
     "Unable to complete network request"},
    // The tests run in the C locale, as the program would under LANG=C.
    {"AnAccentedNameUnderLangC",
     [](Setting& s) {
         // The "à" lies outside ASCII, which the C locale cannot convert. LC_ALL in the last field
         // sets that locale for the child, and it outranks LANG and the other LC_ variables.
         const fs::path folder = s.practice.dir.path() / "Città";
         fs::create_directories(folder);
         fs::copy_file(s.practice.patientsPath, folder / "Pazienti.fdb");
         return Opening{(folder / "Pazienti.fdb").string(), s.practice.configPath, nullptr};
     },
     "ha lettere che la lingua impostata per il programma non sa scrivere (LANG o LC_ALL è forse "
     "C o POSIX)",
     true, "Cannot transliterate character", "premere di nuovo \"Apri Database\"",
     "con LANG=C.UTF-8 davanti.", "LC_ALL=C"},
};

// For the failure messages: the row's name, not its bytes.
void PrintTo(const Mistake& mistake, std::ostream* out) {
    *out << mistake.name;
}

// One server for the rows that need one, started by the first of them.
class OpeningMistake : public testing::TestWithParam<Mistake> {
protected:
    // gtest calls this after the suite's last test, so the server stops there and not during the
    // destruction of static objects at exit.
    static void TearDownTestSuite() { server_.reset(); }
    static TestServer& server() {
        if (!server_) {
            server_ = std::make_unique<TestServer>();
        }
        return *server_;
    }

    static std::unique_ptr<TestServer> server_;
};

std::unique_ptr<TestServer> OpeningMistake::server_;

// The first line names the database as it was given, and the side.
void expectNamed(const std::string& line, const Mistake& mistake, const Opening& opening) {
    // In the swapped row the name expected is the configuration path, yet the role expected beside
    // it is that of the patients: the message follows what was typed, not what the file really is.
    const std::string& name = mistake.patientsSide ? opening.patients : opening.config;
    EXPECT_TRUE(contains(line, name)) << line;
    EXPECT_TRUE(
        contains(line, std::string("database ") +
                           (mistake.patientsSide ? texts::kPatientsRole : texts::kConfigRole)))
        << line;
    EXPECT_TRUE(contains(line, mistake.said)) << line;
}

TEST_P(OpeningMistake, TheWindowAndTheCommandLineSayWhatHappenedWhereAndWhatToDo) {
    const Mistake& mistake = GetParam();
    Setting setting(&OpeningMistake::server);
    // Declared after setting, so it is destroyed first and a holder lets go of its connection
    // before the practice files are cleared away.
    const Opening opening = mistake.make(setting);

    {
        // The block ends the form's life before the program starts, so the window's connections
        // cannot get in the way of the child's.
        ErrorBoxView view;
        view.paths = {{DatabaseSide::Patients, opening.patients},
                      {DatabaseSide::Config, opening.config}};
        // The form calls this when it needs the credentials, after make has changed them if the
        // row does so.
        renumbering::PracticeForm form(view, setting.practice.journalFolder(), [&setting] {
            return db::ProgramSetting{setting.credentials(), {}};
        });
        // Gives the form the path to name when a login is refused, which the wrong password row
        // checks below.
        form.databases().opening.credentialsFile = setting.credentialsFile.string();
        form.create();
        form.openDatabases();
        // Has to be an ASSERT: front() on an empty vector is undefined.
        ASSERT_EQ(view.errors.size(), 1U);
        const std::string& box = view.errors.front();
        const std::string line = firstLine(box);
        expectNamed(line, mistake, opening);
        EXPECT_TRUE(contains(line, mistake.windowAgain)) << line;
        EXPECT_TRUE(contains(box.substr(line.size()), "\r\n")) << box;
        EXPECT_TRUE(contains(box.substr(line.size()), mistake.engineSaid)) << box;
        if (std::string(mistake.name) == "AWrongPassword") {
            EXPECT_TRUE(contains(line, setting.credentialsFile.string())) << line;
        }
    }

    // The folder above Project1/Project1.credentials, so the child reads the very file that the
    // window's credentials came from.
    std::vector<std::string> environment = {
        "XDG_CONFIG_HOME=" + (setting.practice.dir.path() / "config").string(),
        "XDG_DATA_HOME=" + (setting.practice.dir.path() / "data").string()};
    // A std::string must not be built from a null pointer, hence the test.
    if (mistake.environment != nullptr) {
        environment.emplace_back(mistake.environment);
    }
    const ChildResult result = testing_support::runChild(
        kProgram, {"--check", "--patients", opening.patients, "--config", opening.config},
        environment);
    EXPECT_TRUE(result.exitedWith(1)) << result.describe();
    // The whole complaint belongs on standard error; a script reading the output gets nothing.
    EXPECT_EQ(result.out, "");
    const std::string line = firstLine(result.err);
    // rfind with position 0 looks only at the very start, so this is a test for a prefix.
    EXPECT_EQ(line.rfind("Project1: ", 0), 0U) << line;
    expectNamed(line, mistake, opening);
    EXPECT_TRUE(contains(line, mistake.commandAgain)) << line;
    EXPECT_FALSE(contains(result.err, "Esegui")) << result.err;
    // Carriage returns belong to the window's box; on a terminal lines end with \n alone.
    EXPECT_FALSE(contains(result.err, "\r")) << result.err;
    EXPECT_TRUE(contains(result.err.substr(line.size()), mistake.engineSaid)) << result.err;
    if (std::string(mistake.name) == "AWrongPassword") {
        EXPECT_TRUE(contains(line, setting.credentialsFile.string())) << line;
    }
}

// Everything both databases hold that a run could change.
std::vector<std::string> content(const PracticeFixture& practice) {
    // In SQL, joining text to a null gives null, so without coalesce a patient with no badge would
    // lose the code as well. The ordering makes two calls comparable line by line.
    std::vector<std::string> rows = practice.patients(
        "select CODICE_CLIENTE || '|' || coalesce(BADGE, '<null>') from "
        "ANAGRAFICA order by CODICE_CLIENTE");
    for (const std::string& row : practice.config("select ID || '|' || BADGE from AG order by 1")) {
        rows.push_back(row);
    }
    return rows;
}

// Not an opening, but as common: a --backup folder that is not there.
TEST(RunMistake, ABackupFolderThatIsNotThereIsNamedAsSuch) {
    PracticeFixture practice(testing_support::patientInsertSql(1, 0, "7"),
                             testing_support::settingsRowSql({"A=AG"}) +
                                 testing_support::appointmentTableSql("AG", {"7"}));
    const std::vector<std::string> before = content(practice);
    // --yes asks for a real run, so the comparison at the end means something: the refusal must
    // come before any row is changed.
    const ChildResult result = testing_support::runChild(
        kProgram,
        {"--yes", "--patients", practice.patientsPath, "--config", practice.configPath, "--backup",
         (practice.dir.path() / "missing").string()},
        {"XDG_DATA_HOME=" + (practice.dir.path() / "data").string()});
    EXPECT_TRUE(result.exitedWith(1)) << result.describe();
    EXPECT_TRUE(contains(result.err, "database dei pazienti " + practice.patientsPath))
        << result.err;
    EXPECT_TRUE(contains(result.err, texts::kBackupFolderMissing)) << result.err;
    // The system's English reason must not appear beside the Italian one.
    EXPECT_FALSE(contains(result.err, "No such file")) << result.err;
    EXPECT_EQ(content(practice), before);
}

// The user's own data folder opened to the group: the reason in Italian alone, and the
// command that closes it again.
TEST(RunMistake, AGroupWritableDataFolderIsToldHowToCloseIt) {
    PracticeFixture practice(testing_support::patientInsertSql(1, 0, "7"),
                             testing_support::settingsRowSql({"A=AG"}) +
                                 testing_support::appointmentTableSql("AG", {"7"}));
    const std::vector<std::string> before = content(practice);
    // The folder is a parameter because the fronts use different ones: the form is handed
    // journalFolder(), while the program works out Project1 under XDG_DATA_HOME.
    const auto expectTold = [](const std::string& text, const fs::path& folder) {
        EXPECT_TRUE(contains(text, "(è accessibile ad altri utenti)")) << text;
        EXPECT_TRUE(contains(text, "chmod 700 '" + folder.string() + "'")) << text;
        EXPECT_FALSE(contains(text, "Permission denied")) << text;
        EXPECT_FALSE(contains(text, "Esegui")) << text;
    };

    fs::create_directories(practice.journalFolder());
    // Mode 0770, set explicitly because the umask could have taken the group's rights away at
    // creation.
    fs::permissions(practice.journalFolder(), fs::perms::owner_all | fs::perms::group_all);
    {
        ErrorBoxView view;
        view.paths = {{DatabaseSide::Patients, practice.patientsPath},
                      {DatabaseSide::Config, practice.configPath}};
        renumbering::PracticeForm form(view, practice.journalFolder(), [] {
            return db::ProgramSetting{testing_support::testCredentials(), {}};
        });
        form.create();
        form.openDatabases();
        form.execute();
        // One box over create, openDatabases and execute together, so an opening that also failed
        // would be noticed.
        ASSERT_EQ(view.errors.size(), 1U);
        expectTold(view.errors.front(), practice.journalFolder());
    }

    const fs::path data = practice.dir.path() / "data";
    // Created beforehand, so that the program finds a folder already open to the group instead of
    // making its own.
    fs::create_directories(data / "Project1");
    fs::permissions(data / "Project1", fs::perms::owner_all | fs::perms::group_all);
    const ChildResult result = testing_support::runChild(
        kProgram, {"--yes", "--patients", practice.patientsPath, "--config", practice.configPath},
        {"XDG_DATA_HOME=" + data.string()});
    EXPECT_TRUE(result.exitedWith(1)) << result.describe();
    expectTold(result.err, data / "Project1");
    EXPECT_EQ(content(practice), before);
}

// A TMPDIR that names no folder is told as such: not blamed on a database.
TEST(RunMistake, ATemporaryFolderThatIsNotThereNamesTmpdir) {
    PracticeFixture practice(testing_support::patientInsertSql(1, 0, "7"),
                             testing_support::settingsRowSql({"A=AG"}) +
                                 testing_support::appointmentTableSql("AG", {"7"}));
    const std::string missing = (practice.dir.path() / "missing").string();
    const auto expectTold = [&missing](const std::string& text) {
        EXPECT_TRUE(contains(text, "la variabile TMPDIR indica \"" + missing + "\"")) << text;
        EXPECT_FALSE(contains(text, "Database di configurazione")) << text;
        EXPECT_FALSE(contains(text, "temp_directory_path")) << text;
    };
    {
        // Only for the form's call; put back before anything else runs.
        const char* before = std::getenv("TMPDIR");
        // Copied because setenv may invalidate the pointer from getenv. Afterwards before is only
        // compared with null, which tells an unset variable from an empty one.
        const std::string saved = before != nullptr ? before : "";
        ::setenv("TMPDIR", missing.c_str(), 1);
        ErrorBoxView view;
        view.paths = {{DatabaseSide::Patients, practice.patientsPath},
                      {DatabaseSide::Config, practice.configPath}};
        renumbering::PracticeForm form(view, practice.journalFolder(), [] {
            return db::ProgramSetting{testing_support::testCredentials(), {}};
        });
        form.create();
        form.openDatabases();
        // Comes before the ASSERT on purpose: a failing ASSERT leaves the function at once and
        // would leave the wrong TMPDIR to the tests that follow.
        if (before != nullptr) {
            ::setenv("TMPDIR", saved.c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        ASSERT_EQ(view.errors.size(), 1U);
        expectTold(view.errors.front());
    }
    // The child gets the bad TMPDIR through its own environment, so this process keeps the
    // restored one.
    const ChildResult result = testing_support::runChild(
        kProgram, {"--check", "--patients", practice.patientsPath, "--config", practice.configPath},
        {"XDG_DATA_HOME=" + (practice.dir.path() / "data").string(), "TMPDIR=" + missing});
    EXPECT_TRUE(result.exitedWith(1)) << result.describe();
    expectTold(result.err);
}

// Makes one test for each row, with names such as
// Table/OpeningMistake.TheWindowAndTheCommandLineSayWhatHappenedWhereAndWhatToDo/SwappedDatabases,
// so a single mistake can be picked with --gtest_filter.
INSTANTIATE_TEST_SUITE_P(Table, OpeningMistake, testing::ValuesIn(kMistakes),
                         [](const testing::TestParamInfo<Mistake>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
