// Runs on a throwaway Firebird server, where other clients can attach: a held
// appointment row or a server that dies stops the run, and the next run finishes it
// as if it had never stopped; other attachments are named before the run.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "database/database_error.h"
#include "renumbering/run/renumbering_run.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/practice_fixture.h"
#include "support/row_holder.h"
#include "support/test_server.h"
#include "support/thrown_message.h"
#include "texts/operator_texts.h"

namespace {

namespace fs = std::filesystem;
using testing_support::patientInsertSql;
using testing_support::PracticeFixture;
using testing_support::ScriptedInteraction;
using testing_support::TestServer;
using testing_support::thrownMessage;

// Old codes 20, 1, 7, 3 for patients 10 to 40; two appointment tables.
void createPractice(TestServer& server) {
    // Patients 10 to 40 are to become 1, 2, 3 and 4, and the old codes overlap with these: 1 is
    // the old code of patient 20 and the new one of patient 10. After an interruption the value
    // alone does not tell whose appointment a row is.
    server.createDatabase("Pazienti.fdb",
                          testing_support::anagraficaTableSql() + patientInsertSql(10, 0, "20") +
                              patientInsertSql(20, 0, "1") + patientInsertSql(30, 0, "7") +
                              patientInsertSql(40, 0, "3"));
    std::string config =
        "create table IMPOSTAZIONI (IMPOSTAZIONI blob sub_type text);\n"
        "insert into IMPOSTAZIONI values (" +
        testing_support::sqlLiteral(testing_support::settingsText({"A=AG1", "B=AG2"})) + ");\n";
    // Both tables get the same five rows, so one expected list serves for both. Code 1 occurs
    // twice, in rows 2 and 5, to show that every appointment of a patient is carried.
    for (const char* table : {"AG1", "AG2"}) {
        config += std::string("create table ") + table +
                  " (ID integer not null primary key, BADGE varchar(20));\n";
        // Starts again for each table, giving IDs 1 to 5 in both.
        int id = 0;
        for (const char* code : {"20", "1", "7", "3", "1"}) {
            config += std::string("insert into ") + table + " values (" + std::to_string(++id) +
                      ", '" + code + "');\n";
        }
    }
    server.createDatabase("Agenda.fdb", config);
}

// Works on databases that already exist, reached through the server's addresses, so one test can
// open the same files through a second server.
struct ServerPractice : PracticeFixture {
    explicit ServerPractice(TestServer& server)
        : PracticeFixture(Existing{}, server.url("Pazienti.fdb"), server.url("Agenda.fdb")) {}
    // Returns "ID:BADGE" in ID order, the form of kFinalRows.
    std::vector<std::string> rows(const char* table) const {
        return config(std::string("select ID || ':' || BADGE from ") + table + " order by ID");
    }
};

const std::vector<std::string> kFinalPatients = {"10:1", "20:2", "30:3", "40:4"};
// The old codes 20, 1, 7, 3, 1 after the run: rows 2 and 5 both belonged to patient 20 and both
// end as 2. A row changed twice would differ, for instance 20 to 1 and then 1 to 2.
const std::vector<std::string> kFinalRows = {"1:1", "2:2", "3:3", "4:4", "5:2"};

// The holder's update sets BADGE to itself: it locks the row without altering a value, so every
// difference seen later comes from the run.
TEST(RunOnAServer, HeldAppointmentRowRefusesTheRunAndTheNextRunDoesIt) {
    TestServer server;
    createPractice(server);
    ServerPractice practice(server);
    practice.open();

    // Another workstation holds the row of patient 30 ("7") in AG2, uncommitted.
    testing_support::RowHolder holder(server.url("Agenda.fdb"),
                                      "update AG2 set BADGE = BADGE where ID = 3");

    ScriptedInteraction window;
    const std::string message =
        thrownMessage<renumbering::RunRefused>([&] { practice.run(window); });
    ASSERT_NE(message, "") << "the run went on beside a held appointment row";
    EXPECT_NE(message.find("La tabella AG2"), std::string::npos) << message;
    EXPECT_NE(message.find("nessun codice è stato cambiato"), std::string::npos) << message;
    // Patient 30 is the third in order, yet patients 10 and 20 keep their codes too. The held row
    // has to be found before the first patient is changed, not when its turn comes.
    EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:20", "20:1", "30:7", "40:3"}));

    // Ends the hold on the row. The same practice then runs again without being reopened, so the
    // refusal must leave its connections usable.
    holder.release();
    ScriptedInteraction again;
    practice.run(again);
    EXPECT_EQ(again.ends, std::vector<std::string>{"Finito!"});
    EXPECT_EQ(practice.badges(), kFinalPatients);
    EXPECT_EQ(practice.rows("AG1"), kFinalRows);
    EXPECT_EQ(practice.rows("AG2"), kFinalRows);
}

TEST(RunOnAServer, ServerKilledMidRunThenAnotherServerOnTheSameFilesFinishesIt) {
    // Held by pointer so that the first server can be destroyed in the middle of the test, once
    // its files have been copied.
    auto first = std::make_unique<TestServer>();
    createPractice(*first);
    // Declared outside the inner block because the journal must outlive the practice that wrote
    // it.
    const testing_support::TempDir journal;
    {
        ServerPractice practice(*first);
        practice.open();
        ScriptedInteraction window;
        // The server dies while the third patient is worked on.
        window.onProgress = [&](const std::string& text) {
            // Looks at the last character alone, which is enough while the four patients keep the
            // count to one digit.
            if (text.back() == '2') {
                first->kill();
            }
        };
        EXPECT_ANY_THROW(practice.run(window));
        // Copied while the first practice still exists; the second one has a journal folder of its
        // own to be filled.
        for (const auto& entry : fs::directory_iterator(practice.journalFolder())) {
            fs::copy_file(entry.path(), journal.path() / entry.path().filename());
        }
    }

    // The same files, now served by another server on another port.
    TestServer second;
    for (const char* file : {"Pazienti.fdb", "Agenda.fdb"}) {
        // The first server was killed during the run, so its files are no longer being written.
        // Its object must still exist here, since dataDir() is asked of it, which is why reset()
        // comes afterwards.
        fs::copy_file(first->dataDir() / file, second.dataDir() / file);
    }
    first.reset();
    ServerPractice practice(second);
    // The user's own folder, as the program makes it: owner-only.
    fs::create_directories(practice.journalFolder());
    fs::permissions(practice.journalFolder(), fs::perms::owner_all);
    for (const auto& entry : fs::directory_iterator(journal.path())) {
        fs::copy_file(entry.path(), practice.journalFolder() / entry.path().filename());
    }
    practice.open();
    ScriptedInteraction window;
    practice.run(window);
    // One question is asked, and it offers to resume instead of starting a new conversion.
    ASSERT_EQ(window.questions.size(), 1U);
    EXPECT_NE(window.questions[0].find(texts::kResumeLine), std::string::npos);
    EXPECT_EQ(practice.badges(), kFinalPatients);
    // Patients 10 and 20 were done when the server died, so some rows already held the new codes 1
    // and 2. Taking the new 1 of patient 10 for the old 1 of patient 20 would give "1:2" here.
    EXPECT_EQ(practice.rows("AG1"), kFinalRows);
    EXPECT_EQ(practice.rows("AG2"), kFinalRows);
}

// Kills the server at a chosen moment: while the run records itself and writes its
// journal, or once the last patient is done.
struct KillingInteraction : ScriptedInteraction {
    std::function<void(const std::string&)> onPreparation;
    void showPreparation(const std::string& text) override {
        // Calling an empty std::function throws, so a test that sets no handler, like the case
        // after the last patient, passes through quietly.
        if (onPreparation) {
            onPreparation(text);
        }
    }
};

// The message says what happened and what to do, the engine's text after the
// program's words; the same files on another server are then completed, row by row
// as one uninterrupted run.
TEST(RunOnAServer, ServerKilledWhileTheJournalIsWrittenOrAfterTheLastPatient) {
    // atJournal selects the moment of the kill, the type of exception expected and the codes the
    // files must hold afterwards. The words must appear in the message in the order listed.
    struct Case {
        const char* what;
        bool atJournal;
        std::vector<const char*> words;
    };
    for (const Case& c : {
             Case{"while the journal is written",
                  true,
                  {"La conversione non è stata avviata e nessun codice è stato cambiato. Premere "
                   "di nuovo \"Esegui\" (dopo \"Apri Database\", se la connessione è caduta) per "
                   "riprovare.\r\n",
                   "the connection"}},
             Case{"after the last patient",
                  false,
                  {"Tutti i pazienti hanno già il nuovo codice, con i loro appuntamenti, ma la "
                   "conversione non ha potuto concludersi",
                   "Premere di nuovo \"Esegui\" (dopo \"Apri Database\", se la connessione è "
                   "caduta) per concluderla: i codici non cambiano più.\r\n",
                   "the connection"}},
         }) {
        SCOPED_TRACE(c.what);
        auto first = std::make_unique<TestServer>();
        createPractice(*first);
        const testing_support::TempDir journal;
        {
            ServerPractice practice(*first);
            practice.open();
            KillingInteraction window;
            if (c.atJournal) {
                window.onPreparation = [&](const std::string& text) {
                    // showPreparation() may report several steps; the kill waits for the one that
                    // announces the journal.
                    if (text == texts::kWritingJournal) {
                        first->kill();
                    }
                };
            } else {
                window.onProgress = [&](const std::string& text) {
                    // The fourth patient is the last, so the codes are all changed and just the
                    // conclusion of the run remains.
                    if (text.back() == '4') {
                        first->kill();
                    }
                };
            }
            // A stop before the first change is no RunStopped: the command line exits 1.
            const std::string message =
                c.atJournal ? thrownMessage<db::DatabaseError>([&] { practice.run(window); })
                            : thrownMessage<renumbering::RunStopped>([&] { practice.run(window); });
            ASSERT_NE(message, "");
            std::size_t at = 0;
            for (const char* words : c.words) {
                // Each search starts where the previous words were found, so the engine's "the
                // connection" must come after the program's own sentences. Words that are missing
                // leave the position alone, and the remaining ones are still checked.
                const std::size_t found = message.find(words, at);
                EXPECT_NE(found, std::string::npos) << words << "\nnot in:\n" << message;
                at = found == std::string::npos ? at : found;
            }
            EXPECT_TRUE(window.ends.empty());
            // directory_iterator throws on a folder that does not exist, and a run stopped this
            // early need not have left one.
            if (fs::exists(practice.journalFolder())) {
                for (const auto& entry : fs::directory_iterator(practice.journalFolder())) {
                    fs::copy_file(entry.path(), journal.path() / entry.path().filename());
                }
            }
        }
        TestServer second;
        for (const char* file : {"Pazienti.fdb", "Agenda.fdb"}) {
            fs::copy_file(first->dataDir() / file, second.dataDir() / file);
        }
        first.reset();
        ServerPractice practice(second);
        // Read before the second run, straight from the copied files: a stop at the journal must
        // have left the old codes, a stop after the last patient the new ones.
        if (c.atJournal) {
            EXPECT_EQ(practice.badges(),
                      (std::vector<std::string>{"10:20", "20:1", "30:7", "40:3"}));
        } else {
            EXPECT_EQ(practice.badges(), kFinalPatients);
        }
        fs::create_directories(practice.journalFolder());
        fs::permissions(practice.journalFolder(), fs::perms::owner_all);
        for (const auto& entry : fs::directory_iterator(journal.path())) {
            fs::copy_file(entry.path(), practice.journalFolder() / entry.path().filename());
        }
        practice.open();
        ScriptedInteraction window;
        practice.run(window);
        EXPECT_EQ(window.ends, std::vector<std::string>{"Finito!"});
        // In the second case the codes were final before this run, so it must conclude without
        // renumbering anything again.
        EXPECT_EQ(practice.badges(), kFinalPatients);
        EXPECT_EQ(practice.rows("AG1"), kFinalRows);
        EXPECT_EQ(practice.rows("AG2"), kFinalRows);
        // Ended: no run is left recorded on either side.
        EXPECT_EQ(practice.patients("select count(*) from PROJECT1_RUN"),
                  std::vector<std::string>{"0"});
        // The run is recorded in both databases, under the same table name. A row left in either
        // one would mean that the run was not closed there.
        EXPECT_EQ(practice.config("select count(*) from PROJECT1_RUN"),
                  std::vector<std::string>{"0"});
    }
}

TEST(RunOnAServer, ServerGoneBeforeEseguiStillAsksThenReportsTheFailure) {
    TestServer server;
    createPractice(server);
    ServerPractice practice(server);
    practice.open();
    server.kill();
    // The question comes first, without the lines that could not be read; No ends
    // there.
    ScriptedInteraction no;
    no.answer = false;
    // The server is already dead, yet answering No must not raise an error: a failure to read the
    // additional lines of the question is not passed on.
    EXPECT_NO_THROW(practice.run(no));
    // The exact comparison shows that nothing was added to the plain question.
    EXPECT_EQ(no.questions, std::vector<std::string>{texts::kConfirmText});
    // After Yes the run meets the lost server and says so.
    ScriptedInteraction yes;
    EXPECT_THROW(practice.run(yes), db::DatabaseError);
    EXPECT_EQ(yes.questions, std::vector<std::string>{texts::kConfirmText});
    // The failure comes before the first patient is reported.
    EXPECT_TRUE(yes.progress.empty());
}

TEST(RunOnAServer, OtherAttachmentsAreNamedUnderTheQuestion) {
    TestServer server;
    createPractice(server);
    ServerPractice practice(server);
    practice.open();
    ScriptedInteraction alone;
    alone.answer = false;
    practice.run(alone);
    // The practice's own connections are open at this point and must not be listed as somebody
    // else's.
    EXPECT_EQ(alone.questions, std::vector<std::string>{texts::kConfirmText});

    // Attaches to the configuration database alone, which is enough to be named. The client runs
    // on this machine, hence the loopback address expected below.
    auto other = testing_support::makeConnection(server.url("Agenda.fdb"));
    other->setConnected(true);
    ScriptedInteraction window;
    window.answer = false;
    practice.run(window);
    ASSERT_EQ(window.questions.size(), 1U);
    EXPECT_NE(window.questions[0].find("127.0.0.1"), std::string::npos) << window.questions[0];
    // Answering No changes nothing.
    EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:20", "20:1", "30:7", "40:3"}));
}

}  // namespace
