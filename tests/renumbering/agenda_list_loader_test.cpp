/*
 * Stores settings texts in a database made for the test and checks which table names the loader
 * takes from them. The fixture's storeSettings() rewrites the rows in a transaction of its own and
 * commits; load() then opens the data set, runs the loader and returns the names. The loader works
 * through a file in a private folder below the one it is given, so the tests also look at the
 * disk: what was planted there must stay as it was and no private folder may remain. The last test
 * calls the loader directly, since there it has to throw.
 */
#include "renumbering/settings/appointment_list_loader.h"

#include <gtest/gtest.h>
#include <sys/file.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string_view>

#include "database/blob.h"
#include "database/data_set.h"
#include "database/database_error.h"
#include "database/patient_register.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/temp_dir.h"
#include "support/thrown_message.h"
#include "support/utf16_text.h"

namespace {

using testing_support::TempDir;
using testing_support::thrownMessage;
using testing_support::utf16;

// The order of the members matters: each is built from those before it, the path from the folder,
// the connection from the path, the data set from connection and transaction. They are destroyed
// in reverse, so the data set goes before its transaction and the folder with the database goes
// last.
class AgendaListLoaderTest : public ::testing::Test {
protected:
    // NOCOLUMN lacks the settings column on purpose, for the test of failures.
    AgendaListLoaderTest()
        : path_(testing_support::createDatabase(
                    dir_.file("Agenda.fdb"),
                    "create table IMPOSTAZIONI (ID integer, IMPOSTAZIONI blob sub_type text);"
                    "create table NOCOLUMN (ID integer);")
                    .string()),
          connection_(testing_support::makeConnection(path_)),
          transaction_(*connection_),
          settings_("IBDataSetCategorie", *connection_, transaction_) {
        settings_.setSelectSql(db::kSettingsSelectSql);
    }

    // Replaces the rows of IMPOSTAZIONI; nullptr stands for a NULL blob.
    void storeSettings(const std::vector<const std::string*>& texts) {
        // The data set may still be open from an earlier load(). It is closed here, and load()
        // opens it again on the new rows.
        settings_.close();
        connection_->setConnected(true);
        // Separate from the data set's transaction and committed at the end, so that the rows are
        // there for the reader.
        db::Transaction writer(*connection_);
        writer.start();
        db::SqlStatement statement(*connection_, writer);
        statement.setText("delete from IMPOSTAZIONI");
        statement.execute();
        statement.setText("insert into IMPOSTAZIONI values (:ID, :IMPOSTAZIONI)");
        int id = 0;
        for (const std::string* text : texts) {
            // A value left as it is made here stands for NULL. An empty text still gets a blob, so
            // "" and nullptr are two different cases.
            db::SqlValue blob;
            if (text != nullptr) {
                // The text goes into a blob first, in the same transaction as the insert. The
                // parameter then carries the raw bytes of the blob's id, not the text.
                const ISC_QUAD blobId = db::writeBlob(*connection_, writer, *text);
                blob.type = SQL_BLOB;
                blob.isNull = false;
                blob.bytes.assign(reinterpret_cast<const char*>(&blobId), sizeof blobId);
            }
            // Rows are numbered from 1 in the order of the texts, so the first text is the first
            // row.
            statement.setParameter("ID", db::SqlValue::integer(++id));
            statement.setParameter("IMPOSTAZIONI", blob);
            statement.execute();
        }
        writer.commit();
    }

    // Each successful loading is also checked for leftovers. If the loader throws, the exception
    // passes through and this check is not reached.
    std::vector<std::string> load() {
        settings_.open();
        renumbering::loadAgendaTables(settings_, parent(), tables_);
        EXPECT_EQ(privateFolders(), 0) << "the private folder was left";
        return tables_.names();
    }

    // The folder the private folders are made in; it stands for the system's
    // temporary folder.
    std::filesystem::path parent() const {
        std::filesystem::create_directories(dir_.file("tmp"));
        return dir_.file("tmp");
    }
    // The executable's folder, where the file once was written.
    std::filesystem::path oldPlace() const {
        std::filesystem::create_directories(dir_.file("app"));
        return dir_.file("app");
    }

    // Counts by the start of the name, so a file or link planted in the same folder is not taken
    // for a private folder.
    int privateFolders() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(parent())) {
            count += entry.path().filename().string().starts_with("Project1-") ? 1 : 0;
        }
        return count;
    }

    TempDir dir_;
    std::string path_;
    std::unique_ptr<db::Connection> connection_;
    db::Transaction transaction_;
    db::DataSet settings_;
    renumbering::AgendaTables tables_;
};

TEST_F(AgendaListLoaderTest, ListHoldsTheValuesOfSectionAgendaInLineOrder) {
    struct Case {
        std::string text;
        std::vector<std::string> items;
    };
    // Values are listed, not keys, in the order of the lines: Zeta's comes before Alfa's. A line
    // is split at its first equals sign, so "T1=A=B==C" gives "A=B==C"; empty and repeated values
    // are kept. The section's name ignores case, and blanks and quotes around a value are dropped.
    // A byte order mark does not hide the section. UTF-16 text becomes single bytes: the euro sign
    // turns into 0x80, and a letter with no byte of its own into a question mark.
    const std::vector<Case> cases = {
        {"[Generale]\r\nA=NOT_THIS\r\n[Agenda]\r\nZeta=AGENDA1\r\nAlfa=AGENDA2\r\n[Altro]\r\n"
         "B=NOR_THIS\r\n",
         {"AGENDA1", "AGENDA2"}},
        {"[Agenda]\nT1=A=B==C\nT2=\nT3=SAME\nT4=SAME\n", {"A=B==C", "", "SAME", "SAME"}},
        {"[agenda]\r\n  t1 = \"QUOTED\"  \r\n", {"QUOTED"}},
        {"[Generale]\r\nAgenda=APPUNTAMENTI\r\n", {}},
        {"[Agenda]\r\n", {}},
        {"", {}},
        {std::string("[Agenda]\r\nT=\xC8\xE0\x01X\r\n"), {"\xC8\xE0\x01X"}},
        {"\xEF\xBB\xBF[Agenda]\r\nT=AGENDA1\r\n", {"AGENDA1"}},
        {utf16(u"[Agenda]\r\nT=SALA_\u00C8\r\nU=\u20AC\u0101\r\n", true), {"SALA_\xC8", "\x80?"}},
        {utf16(u"[Agenda]\r\nT=SALA_\u00C8\r\n", false), {"SALA_\xC8"}},
    };
    for (const Case& c : cases) {
        storeSettings({&c.text});
        EXPECT_EQ(load(), c.items) << c.text;
        // Holds for the empty lists too: a loading that finds no tables is still a success tied to
        // this connection.
        EXPECT_TRUE(tables_.belongsTo(*connection_));
    }
}

// Neither a NULL blob nor a table without rows is an error; both give an empty list. With two rows
// the second is ignored, not merged.
TEST_F(AgendaListLoaderTest, NullBlobNoRowsAndSeveralRowsAreReadFromTheFirstRowOnly) {
    storeSettings({nullptr});
    EXPECT_TRUE(load().empty());
    storeSettings({});
    EXPECT_TRUE(load().empty());
    const std::string first = "[Agenda]\r\nA=FIRST\r\n";
    const std::string second = "[Agenda]\r\nA=SECOND\r\n";
    storeSettings({&first, &second});
    EXPECT_EQ(load(), std::vector<std::string>{"FIRST"});
}

TEST_F(AgendaListLoaderTest, ASecondLoadingReplacesTheFirst) {
    const std::string text = "[Agenda]\r\nA=FRESH\r\n";
    storeSettings({&text});
    EXPECT_EQ(load(), std::vector<std::string>{"FRESH"});
    const std::string other = "[Agenda]\r\nB=OTHER\r\nC=MORE\r\n";
    storeSettings({&other});
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(load(), (std::vector<std::string>{"OTHER", "MORE"}));
}

// Follows links. A missing file gives an empty string, which differs from "KEEP", so a deleted
// file fails the comparison as well.
std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(AgendaListLoaderTest, FilesAndLinksPlantedAtTheOldPlaceOrInTheTemporaryFolderStayUntouched) {
    namespace fs = std::filesystem;
    const std::string text = "[Agenda]\r\nA=FRESH\r\n";
    storeSettings({&text});
    const fs::path target = dir_.file("victim");
    const fs::path nowhere = dir_.file("nowhere");
    struct Plant {
        const char* label;
        void (*make)(const fs::path& at, const fs::path& target, const fs::path& nowhere);
    };
    // Each plant would betray a careless write in its own way: the file and both links to the
    // target by changed content, the dangling link by the file that would appear at its far end.
    const std::vector<Plant> plants = {
        {"file", [](const fs::path& at, const fs::path&,
                    const fs::path&) { std::ofstream(at, std::ios::binary) << "KEEP"; }},
        {"symlink", [](const fs::path& at, const fs::path& to,
                       const fs::path&) { fs::create_symlink(to, at); }},
        {"hard link", [](const fs::path& at, const fs::path& to,
                         const fs::path&) { fs::create_hard_link(to, at); }},
        {"dangling link", [](const fs::path& at, const fs::path&,
                             const fs::path& none) { fs::create_symlink(none, at); }},
    };
    for (const Plant& plant : plants) {
        // The second folder is the one handed to the loader, the first one is not passed to it at
        // all.
        for (const fs::path& folder : {oldPlace(), parent()}) {
            const fs::path planted = folder / renumbering::kTemporaryIniFileName;
            // Written anew in each round and before the planting, because a hard link can only be
            // made to a file that exists.
            std::ofstream(target, std::ios::binary) << "KEEP";
            plant.make(planted, target, nowhere);
            // symlink_status looks at the link itself, so a link replaced by a regular file shows
            // as a change of type.
            const auto before = fs::symlink_status(planted).type();

            EXPECT_EQ(load(), std::vector<std::string>{"FRESH"}) << plant.label;
            EXPECT_EQ(fs::symlink_status(planted).type(), before) << plant.label;
            EXPECT_EQ(contentOf(target), "KEEP") << plant.label;
            EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere))) << plant.label;
            // True for the plain file and the hard link. What a symbolic link leads to has been
            // checked through the target.
            if (fs::is_regular_file(fs::symlink_status(planted))) {
                EXPECT_EQ(contentOf(planted), "KEEP") << plant.label;
            }
            // Removes the planted name only, never what a link points to, and frees it for the
            // next round.
            fs::remove(planted);
        }
    }
    // A file another copy of the program holds locked does not get in the way:
    // each loading has a folder of its own.
    const fs::path held = parent() / renumbering::kTemporaryIniFileName;
    // The lock stays until the descriptor is closed, after the loading. It belongs to this open
    // file, so it would stand in the way of another open and lock in the same process too.
    const int fd = ::open(held.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(load(), std::vector<std::string>{"FRESH"});
    ::close(fd);
}

// A good loading comes first, so that the list has something to lose: it must be emptied by the
// failure, not merely never filled.
TEST_F(AgendaListLoaderTest, FailuresBeforeTheReadingLeaveTheListEmpty) {
    const std::string text = "[Agenda]\r\nA=AGENDA1\r\n";
    storeSettings({&text});
    load();
    ASSERT_EQ(tables_.names(), std::vector<std::string>{"AGENDA1"});

    // No such column: the layer's error, no file written.
    settings_.close();
    // The table has no rows either, so the missing column has to be noticed even when there is
    // nothing to read.
    settings_.setSelectSql("select * from NOCOLUMN");
    settings_.open();
    const std::string missingColumn = thrownMessage<db::DatabaseError>(
        [&] { renumbering::loadAgendaTables(settings_, dir_.path(), tables_); });
    ASSERT_NE(missingColumn, "") << "a data set without the column was accepted";
    // The message starts with the name given to the data set in the fixture.
    EXPECT_EQ(missingColumn, "IBDataSetCategorie: Field 'IMPOSTAZIONI' not found");
    EXPECT_TRUE(tables_.names().empty());
    // Unlike an empty list from a successful loading, a failed one belongs to no connection.
    EXPECT_FALSE(tables_.belongsTo(*connection_));
    EXPECT_EQ(privateFolders(), 0);

    // The working select is put back, so that the next failure can only come from the folder.
    settings_.close();
    settings_.setSelectSql(db::kSettingsSelectSql);
    settings_.open();
    // A folder that cannot take the file: the error names its full path.
    const auto missingFolder = dir_.file("no/such/folder");
    const std::string message =
        thrownMessage([&] { renumbering::loadAgendaTables(settings_, missingFolder, tables_); });
    ASSERT_NE(message, "") << "the file was created in a missing folder";
    // The private folder's name between the given folder and the file is not fixed, so the path is
    // checked in two halves; a result of 0 from rfind means that the message begins with this
    // text.
    EXPECT_EQ(message.rfind("Cannot create file \"" + missingFolder.string() + "/", 0), 0)
        << message;
    EXPECT_NE(message.find("/Lista.ini\". No such file or directory"), std::string::npos)
        << message;
    EXPECT_TRUE(tables_.names().empty());
    // Looks at the first missing part of the path: the loader must not create the parents of the
    // folder it was given.
    EXPECT_FALSE(std::filesystem::exists(dir_.file("no")));
}

}  // namespace
