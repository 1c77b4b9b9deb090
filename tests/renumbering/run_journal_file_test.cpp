// The journal and the report as files, without a database: what is written is read
// back whole, a damaged journal is refused, and nothing already there is replaced.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "renumbering/records/run_journal.h"
#include "renumbering/records/run_report.h"
#include "support/temp_dir.h"
#include "support/thrown_message.h"

namespace {

namespace fs = std::filesystem;
using renumbering::JournalError;
using renumbering::RunJournal;
using testing_support::TempDir;
using testing_support::thrownMessage;

// A small journal with the values that are hardest to store: bytes outside ASCII, a NULL old code
// beside real ones, a line end, semicolon and quote inside a code, and a table without rows. The
// tests below also rely on its exact contents, such as three patients and the new codes 1, 2 and
// 3.
RunJournal sampleJournal() {
    RunJournal journal;
    journal.runId = "0123456789abcdef0123456789abcdef";
    journal.startedAt = "2026-01-02 03:04:05";
    journal.hostName = "RECEPTION";
    journal.osUser = "segreteria";
    // Names and codes of any bytes, blanks and line ends included.
    journal.patientsDatabase = {"C:\\Studio\\PAZIENTI \xe8.GDB", {59000, 123456}};
    // The negative and zero halves of this creation stamp must come back unchanged as well, and
    // the name holds slashes and a colon.
    journal.configDatabase = {"server/3050:/dati/config.fdb", {-1, 0}};
    journal.updateAppointments = true;
    // In order: patient id, whether the old code is NULL, the old code, the new code. The new
    // codes must run from 1 upwards in this order, or parseJournal refuses the text.
    journal.patients = {
        {"10", false, "20", "1"}, {"20", true, "", "2"}, {"30", false, "a b\n;\"", "3"}};
    journal.tableOrder = {"AG1", "AG 2"};
    // Keys are raw bytes of length 4, joined end to end per code: "" has 8 bytes, so two keys. The
    // explicit lengths are needed because the keys start with a zero byte, where a view built from
    // the bare literal would end at once.
    journal.snapshot["AG1"] = {
        4, false,
        renumbering::CodeKeys(4, {{"20", std::string_view("\x00\x00\x00\x01", 4)},
                                  {"", std::string_view("\x00\x00\x00\x02\xff\xff\xff\xff", 8)}})};
    journal.snapshot["AG 2"] = {2, true, {}};
    journal.passedOver = {{"B=NONE", "la tabella non esiste"}};
    return journal;
}

// Binary mode keeps "\r\n" and other bytes as they are on disk, which the byte edits and the CSV
// comparisons below depend on. A file that cannot be opened reads as an empty string.
std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> entries(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        found.push_back(entry.path().filename());
    }
    // The directory iterator gives names in no specified order, so they are sorted before a caller
    // compares them.
    std::sort(found.begin(), found.end());
    return found;
}

TEST(RunJournalFile, IsWrittenWholeAndReadBackAsItWas) {
    TempDir dir;
    const fs::path folder = dir.file("journal");
    const RunJournal journal = sampleJournal();
    // The name of the file is chosen by writeJournal, so the test knows it only from the returned
    // path.
    const fs::path file = renumbering::writeJournal(journal, folder);
    EXPECT_EQ(file.parent_path(), folder);
    EXPECT_EQ(file.extension(), ".journal");
    // Only the journal: its temporary file is gone.
    EXPECT_EQ(entries(folder), std::vector<fs::path>{file.filename()});

    const RunJournal back = renumbering::readJournal(file);
    EXPECT_EQ(back.runId, journal.runId);
    EXPECT_EQ(back.startedAt, journal.startedAt);
    EXPECT_EQ(back.hostName, journal.hostName);
    EXPECT_EQ(back.osUser, journal.osUser);
    EXPECT_EQ(back.patientsDatabase.name, journal.patientsDatabase.name);
    EXPECT_EQ(back.patientsDatabase.created, journal.patientsDatabase.created);
    EXPECT_EQ(back.configDatabase.name, journal.configDatabase.name);
    EXPECT_EQ(back.configDatabase.created, journal.configDatabase.created);
    EXPECT_TRUE(back.updateAppointments);
    // Stops the test on a different size, since the loop indexes both lists by the same position.
    ASSERT_EQ(back.patients.size(), journal.patients.size());
    for (std::size_t i = 0; i < back.patients.size(); ++i) {
        EXPECT_EQ(back.patients[i].id, journal.patients[i].id);
        EXPECT_EQ(back.patients[i].originalNull, journal.patients[i].originalNull);
        EXPECT_EQ(back.patients[i].original, journal.patients[i].original);
        EXPECT_EQ(back.patients[i].newCode, journal.patients[i].newCode);
    }
    EXPECT_EQ(back.tableOrder, journal.tableOrder);
    // Tables are looked up by name, and at() throws if one was lost, which fails the test.
    for (const auto& [table, rows] : journal.snapshot) {
        EXPECT_EQ(back.snapshot.at(table).keyLength, rows.keyLength) << table;
        EXPECT_EQ(back.snapshot.at(table).numeric, rows.numeric) << table;
        EXPECT_EQ(back.snapshot.at(table).keysByCode, rows.keysByCode) << table;
    }
    ASSERT_EQ(back.passedOver.size(), 1U);
    EXPECT_EQ(back.passedOver[0].entry, "B=NONE");
    EXPECT_EQ(back.passedOver[0].reason, "la tabella non esiste");

    // Found again by the patients database's name or by its creation stamp only.
    renumbering::DatabaseIdentity moved = journal.patientsDatabase;
    // Only the name changes; the stamp stays 59000, 123456, so the second round of the loop can
    // find the journal by its stamp alone.
    moved.name = "D:\\altrove.gdb";
    for (const renumbering::DatabaseIdentity& identity : {journal.patientsDatabase, moved}) {
        const auto found = renumbering::findJournals(folder, identity);
        ASSERT_EQ(found.size(), 1U);
        EXPECT_EQ(found[0].file, file);
        EXPECT_EQ(found[0].runId, journal.runId);
    }
    // Here neither the name nor the stamp agrees with the journal, so it is not listed.
    EXPECT_TRUE(renumbering::findJournals(folder, {"D:\\altro.gdb", {1, 2}}).empty());
}

// The text as the database keeps it: anything but a whole journal whose new codes
// are 1 to N in run order is refused, naming where it was read.
TEST(RunJournalText, DamagedCutShortOrWithCodesOutOfOrderIsRefusedNamingWhere) {
    const std::string whole = renumbering::journalText(sampleJournal());
    // Changes the first occurrence only. The searched text must be present: otherwise find gives
    // npos and replace throws out_of_range.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = whole;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    struct Case {
        const char* what;
        std::string text;
    };
    // Fields are written as "=" and hex digits, so " =33" is the code "3". Each text carries one
    // kind of damage. The patient added after the end has the new code 4, the next in order, so
    // its code is no reason to refuse it; its place after the end line is.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"header only", whole.substr(0, whole.find("patient "))},
        {"cut in the last line", whole.substr(0, whole.size() - 3)},
        {"without the end line", whole.substr(0, whole.rfind("end "))},
        {"wrong count", whole.substr(0, whole.rfind("end ")) + "end 2 2 2\n"},
        {"odd hex", replaced("patient =", "patient =x1")},
        {"unknown line",
         whole.substr(0, whole.rfind("end ")) + "extra =00\n" + whole.substr(whole.rfind("end "))},
        {"lines after the end", whole + "patient =31 =31 =34\n"},
        // "3" becomes "2": two patients would get the code 2.
        {"a new code repeated", replaced(" =33\n", " =32\n")},
        {"new codes out of order", replaced(" =31\n", " =34\n")},
    };
    for (const Case& c : cases) {
        // An empty message stands for no exception, meaning the damaged text was accepted.
        const std::string message = thrownMessage<JournalError>(
            [&] { renumbering::parseJournal(c.text, "nel database X.FDB"); });
        EXPECT_NE(message, "") << c.what << ": read";
        EXPECT_NE(message.find("nel database X.FDB"), std::string::npos)
            << c.what << ": " << message;
    }
    // The undamaged text parses, so the refusals above come from the damage and not from the
    // sample itself.
    EXPECT_EQ(renumbering::parseJournal(whole, "x").patients.size(), 3U);
}

// The local copy carries the text's SHA-256: one byte changed is refused.
// A run stopped keeps its journal; the next run of the same process may start within
// the same second.
TEST(RunJournalFile, RunsOfOneProcessWithinASecondEachGetAJournalOfTheirOwn) {
    // The three journals have the same runId and start time, so a file name built from those alone
    // would collide.
    TempDir dir;
    std::vector<fs::path> written;
    written.reserve(3);
    for (int i = 0; i < 3; ++i) {
        written.push_back(renumbering::writeJournal(sampleJournal(), dir.path()));
    }
    EXPECT_EQ(entries(dir.path()).size(), 3U);
    for (const fs::path& file : written) {
        EXPECT_EQ(renumbering::readJournal(file).runId, sampleJournal().runId);
    }
}

TEST(RunJournalFile, AnyByteChangedIsRefusedNamingTheFile) {
    TempDir dir;
    const fs::path file = renumbering::writeJournal(sampleJournal(), dir.path());
    const std::string whole = read(file);
    // Skips the 9 characters of "patient =" to reach the first hex digit of the first id. For
    // "10", written 3130, the 3 becomes 1, which is still valid hex.
    const std::size_t patient = whole.find("patient =") + 9;
    for (const std::size_t at :
         {std::size_t{0}, patient, whole.rfind(" =") + 2, whole.size() - 2}) {
        std::string changed = whole;
        // Writes '1', or '2' where a '1' already stands, so the byte is sure to differ.
        changed[at] = changed[at] == '1' ? '2' : '1';
        // The temporary stream closes at the end of this statement, so the changed bytes are in
        // the file before readJournal opens it. Each round starts again from the whole text.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << changed;
        const std::string message =
            thrownMessage<JournalError>([&] { renumbering::readJournal(file); });
        EXPECT_NE(message, "") << "byte " << at << ": read";
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    }
    // A file that is no journal of this version cannot be told apart, and is listed.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "PROJECT1";
    // This identity is not the sample's, so the file is listed because it cannot be read, not
    // because it matches.
    const auto found = renumbering::findJournals(dir.path(), {"x", {1, 2}});
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].file, file);
    // An empty runId is how a caller tells such a file from a journal that was read.
    EXPECT_TRUE(found[0].runId.empty());
}

TEST(RunJournalFile, AFolderThatCannotBeMadeRefusesTheJournalNamingIt) {
    TempDir dir;
    const fs::path blocked = dir.file("blocked");
    // A regular file in the place of the parent folder makes creating "journal" below it fail,
    // without relying on access rights.
    std::ofstream(blocked) << "a file where the folder should be";
    const std::string message = thrownMessage<JournalError>(
        [&] { renumbering::writeJournal(sampleJournal(), blocked / "journal"); });
    EXPECT_NE(message, "") << "written";
    EXPECT_NE(message.find((blocked / "journal").string()), std::string::npos) << message;
    EXPECT_EQ(read(blocked), "a file where the folder should be");
}

TEST(RunReportFile, IsACsvOfTheCodesThatNeverReplacesAnEarlierOne) {
    TempDir dir;
    const RunJournal journal = sampleJournal();
    const std::vector<renumbering::TableTally> tallies = {
        {"AG1", 2, 1, {{"0000000102000000", false, "X", "10"}}}, {"AG 2", 0, 0, {}}};
    // The last list but the folder, here "35", holds ids of patients added after the run began.
    const fs::path first = renumbering::writeRunReport(journal, tallies, {"35"}, dir.path());
    const fs::path second = renumbering::writeRunReport(journal, tallies, {"35"}, dir.path());
    EXPECT_NE(first, second);
    EXPECT_EQ(first.extension(), ".csv");
    // Two reports from the same input have the same bytes, so only their names differ.
    EXPECT_EQ(read(first), read(second));
    const std::string text = read(first);
    // rfind from position 0 can match only at the start, so this checks how the file begins. A
    // code holding a line end, semicolon or quote is put in quotes with its own quote doubled, and
    // the NULL code of patient 20 leaves an empty field.
    EXPECT_EQ(text.rfind("CODICE_CLIENTE;Vecchio codice;Nuovo codice\r\n10;20;1\r\n20;;2\r\n"
                         "30;\"a b\n;\"\"\";3\r\n",
                         0),
              0U)
        << text;
    EXPECT_NE(text.find("AG1;2;1\r\n"), std::string::npos) << text;
    // Both databases as opened, the run, a NULL old code told from an empty one, and
    // each row left alone by its record key.
    const char* const leftAlone =
        "Riga lasciata;AG1;RDB$DB_KEY 0000000102000000;BADGE \"\"\"X\"\"\";era del paziente "
        "CODICE_CLIENTE 10\r\n";
    for (const char* line :
         {"Database dei pazienti;C:\\Studio\\PAZIENTI \xe8.GDB\r\n",
          "Database di configurazione;server/3050:/dati/config.fdb\r\n",
          "Identità della conversione;0123456789abcdef0123456789abcdef\r\n",
          "Vecchio codice NULL (non vuoto), CODICE_CLIENTE;20\r\n",
          "Aggiunti dopo l'inizio, con il loro codice, CODICE_CLIENTE;35\r\n", leftAlone}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    // The entry and the reason come from the journal's passedOver list, not from the tallies.
    EXPECT_NE(text.find("B=NONE;non aggiornata;la tabella non esiste\r\n"), std::string::npos)
        << text;
}

}  // namespace
