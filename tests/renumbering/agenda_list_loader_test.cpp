#include "renumbering/agenda_list_loader.h"

#include <gtest/gtest.h>
#include <sys/file.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "database/blob.h"
#include "database/data_set.h"
#include "database/database_error.h"
#include "database/patient_register.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

class AgendaListLoaderTest : public ::testing::Test {
protected:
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
        settings_.close();
        connection_->setConnected(true);
        db::Transaction writer(*connection_);
        writer.start();
        db::SqlStatement statement(*connection_, writer);
        statement.setText("delete from IMPOSTAZIONI");
        statement.execute();
        statement.setText("insert into IMPOSTAZIONI values (:ID, :IMPOSTAZIONI)");
        int id = 0;
        for (const std::string* text : texts) {
            db::SqlValue blob;
            if (text != nullptr) {
                const ISC_QUAD blobId = db::writeBlob(*connection_, writer, *text);
                blob.type = SQL_BLOB;
                blob.isNull = false;
                blob.bytes.assign(reinterpret_cast<const char*>(&blobId), sizeof blobId);
            }
            statement.setParameter("ID", db::SqlValue::integer(++id));
            statement.setParameter("IMPOSTAZIONI", blob);
            statement.execute();
        }
        writer.commit();
    }

    std::vector<std::string> load() {
        settings_.open();
        renumbering::loadAgendaTables(settings_, dir_.path(), tables_);
        EXPECT_FALSE(std::filesystem::exists(iniFile())) << "the temporary file was left";
        return tables_.names();
    }

    std::filesystem::path iniFile() const { return dir_.file("Lista.ini"); }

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
    };
    for (const Case& c : cases) {
        storeSettings({&c.text});
        EXPECT_EQ(load(), c.items) << c.text;
        EXPECT_TRUE(tables_.belongsTo(*connection_));
    }
}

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

TEST_F(AgendaListLoaderTest, ExistingTemporaryFileIsOverwrittenAndASecondLoadingReplacesTheFirst) {
    std::ofstream(iniFile()) << "[Agenda]\r\nOLD=STALE\r\nOLD2=STALE2\r\n";
    const std::string text = "[Agenda]\r\nA=FRESH\r\n";
    storeSettings({&text});
    EXPECT_EQ(load(), std::vector<std::string>{"FRESH"});
    const std::string other = "[Agenda]\r\nB=OTHER\r\nC=MORE\r\n";
    storeSettings({&other});
    EXPECT_EQ(load(), (std::vector<std::string>{"OTHER", "MORE"}));
}

TEST_F(AgendaListLoaderTest, FailuresBeforeTheReadingLeaveTheListEmpty) {
    const std::string text = "[Agenda]\r\nA=AGENDA1\r\n";
    storeSettings({&text});
    load();
    ASSERT_EQ(tables_.names(), std::vector<std::string>{"AGENDA1"});

    // No such column: the layer's error, no file written.
    settings_.close();
    settings_.setSelectSql("select * from NOCOLUMN");
    settings_.open();
    try {
        renumbering::loadAgendaTables(settings_, dir_.path(), tables_);
        FAIL() << "a data set without the column was accepted";
    } catch (const db::DatabaseError& error) {
        EXPECT_EQ(std::string(error.what()), "IBDataSetCategorie: Field 'IMPOSTAZIONI' not found");
    }
    EXPECT_TRUE(tables_.names().empty());
    EXPECT_FALSE(tables_.belongsTo(*connection_));
    EXPECT_FALSE(std::filesystem::exists(iniFile()));

    settings_.close();
    settings_.setSelectSql(db::kSettingsSelectSql);
    settings_.open();
    // A folder that cannot take the file: the error names its full path.
    const auto missingFolder = dir_.file("no/such/folder");
    try {
        renumbering::loadAgendaTables(settings_, missingFolder, tables_);
        FAIL() << "the file was created in a missing folder";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find((missingFolder / "Lista.ini").string()),
                  std::string::npos)
            << error.what();
    }
    EXPECT_TRUE(tables_.names().empty());

    // Another copy of the program writing the file at the same moment.
    load();
    const int held = ::open(iniFile().c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_THROW(renumbering::loadAgendaTables(settings_, dir_.path(), tables_),
                 std::runtime_error);
    ::close(held);
    EXPECT_TRUE(tables_.names().empty());
}

}  // namespace
