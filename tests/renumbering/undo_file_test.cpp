// The undo's file as a file, without a database: written row by row under a
// temporary name and renamed, read back as a stream the same whether the writer or
// an earlier version made it, refused when damaged, and nothing of a process that
// ended left behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/private_files.h"
#include "platform/sha256.h"
#include "platform/workstation.h"
#include "renumbering/records/undo_data.h"
#include "renumbering/records/undo_file_writer.h"
#include "renumbering/vocabulary/hex_text.h"
#include "support/temp_dir.h"
#include "support/thrown_message.h"

namespace {

namespace fs = std::filesystem;
using renumbering::UndoData;
using renumbering::UndoFileWriter;
using renumbering::UndoRow;
using renumbering::UndoRowsKept;
using testing_support::TempDir;
using testing_support::thrownMessage;

// Rows enough that the file is written and read in many pieces.
constexpr std::size_t kMovedRows = 40000;

// The three patients give the rows valid patient positions 0, 1 and 2; the damaged-file test uses
// 3 as the first position out of range. AG1 and AG2 differ in the flag of their snapshot, and one
// settings line is recorded as passed over.
renumbering::RunJournal sampleJournal() {
    renumbering::RunJournal journal;
    journal.runId = "0123456789abcdef0123456789abcdef";
    journal.startedAt = "2026-01-02 03:04:05";
    journal.hostName = "RECEPTION";
    journal.osUser = "segreteria";
    journal.patientsDatabase = {"C:\\Studio\\PAZIENTI.GDB", {59000, 123456}};
    journal.configDatabase = {"server/3050:/dati/config.fdb", {59000, 7}};
    journal.updateAppointments = true;
    journal.patients = {{"10", false, "20", "1"}, {"20", true, "", "2"}, {"30", false, "7", "3"}};
    journal.tableOrder = {"AG1", "AG2"};
    journal.snapshot["AG1"] = {8, false, {}};
    journal.snapshot["AG2"] = {8, true, {}};
    journal.passedOver = {{"B=NONE", "la tabella non esiste"}};
    return journal;
}

// Eight bytes, most significant first, so that comparing the bytes orders the keys like their
// numbers: key(258) ends in 01 02. The rows built below are therefore already sorted by record
// key, as the earlier format needs them.
std::string key(std::size_t n) {
    std::string bytes(8, '\0');
    for (std::size_t i = 0; i < 8; ++i) {
        bytes[7 - i] = static_cast<char>((n >> (8 * i)) & 0xff);
    }
    return bytes;
}

// The rows as a file holds them: AG1 with a two-column primary key of any bytes, AG2
// without one.
struct Rows {
    std::vector<UndoRow> moved1, kept1, moved2;
};

Rows sampleRows() {
    Rows rows;
    // Moved rows take the keys 1, 4, 7 and so on, which leaves 2 and 5 free for the kept rows of
    // the same table. The second key value contains a space, a line break and "=", characters the
    // file's own lines are built with, and n % 3 goes round the three patients.
    for (std::size_t n = 0; n < kMovedRows; ++n) {
        rows.moved1.push_back(
            {key(n * 3 + 1), {std::to_string(n), "a b\n=" + std::to_string(n)}, n % 3});
    }
    // The explicit length keeps the zero byte, where a plain literal would end. The empty second
    // value of the first row must come back as an empty value, not as a missing column.
    rows.kept1 = {{key(2), {"k", ""}, 0}, {key(5), {std::string("\xff\x00", 2), "x"}, 0}};
    rows.moved2 = {{key(9), {}, 2}};
    return rows;
}

void expectRows(const std::vector<UndoRow>& got, const std::vector<UndoRow>& expected) {
    // A fatal failure leaves this helper before the loop could index past the shorter list; the
    // calling test itself goes on.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].recordKey, expected[i].recordKey) << i;
        EXPECT_EQ(got[i].primaryKey, expected[i].primaryKey) << i;
        EXPECT_EQ(got[i].patient, expected[i].patient) << i;
    }
}

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& file, const std::string& text) {
    // Removing a file that does not exist is no error for fs::remove, so the same helper creates a
    // file and replaces the previous one, as the loop over damaged contents needs.
    fs::remove(file);
    platform::NewFile out = platform::NewFile::create(file);
    out.write(text);
    out.syncAndClose();
}

std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        found.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order; sorting makes the result comparable with a
    // fixed list.
    std::sort(found.begin(), found.end());
    return found;
}

// Written with the writer, moved and kept rows interleaved as a table's reading meets
// them; the digest it returns is the whole file's.
std::string writeSample(const fs::path& folder, const fs::path& file) {
    const Rows rows = sampleRows();
    UndoFileWriter writer(folder);
    const renumbering::RunJournal journal = sampleJournal();
    writer.begin(journal, journal.snapshot);
    // The second column name contains a space and quotes, to show that names survive the file as
    // exactly as values do.
    writer.table("AG1", {"ID", "SEDE \"2\""});
    for (std::size_t n = 0; n < rows.moved1.size(); ++n) {
        writer.moved(rows.moved1[n].recordKey, rows.moved1[n].patient, rows.moved1[n].primaryKey);
        // The two kept rows follow the first two moved ones, so the keys are written as 1, 2, 4,
        // 5, 7 and onwards: ascending, with both kinds mixed.
        if (n < rows.kept1.size()) {
            writer.kept(rows.kept1[n].recordKey, rows.kept1[n].primaryKey);
        }
    }
    writer.table("AG2", {});
    writer.moved(rows.moved2[0].recordKey, rows.moved2[0].patient, {});
    // The digest is returned by finish(), before the rename, so renaming must not alter the
    // contents. The file must be finished before it gets its final name.
    std::string digest = writer.finish();
    // Until renamed, only its temporary file stands, in the journal folder.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(names(folder).size(), 1U);
    EXPECT_TRUE(UndoFileWriter::isTemporary(folder / names(folder).at(0)));
    writer.rename(file);
    return digest;
}

TEST(UndoFileText, WrittenRowByRowIsReadBackAsAStreamWithTheDigestTheRunKeeps) {
    TempDir dir;
    const fs::path folder = dir.file("journal");
    const fs::path file = dir.file("conversione.annulla");
    const std::string digest = writeSample(folder, file);
    // fs::is_empty throws for a missing folder, so this also requires the folder the writer made
    // to remain after a successful rename, with no temporary file in it.
    EXPECT_TRUE(fs::is_empty(folder));
    // Computed over the whole file, including its last line. It therefore differs from the digest
    // written in that line, which covers just the text before it.
    EXPECT_EQ(digest, platform::sha256Hex(read(file)));
    EXPECT_EQ(renumbering::undoDataFileSha256(file), digest);

    const Rows rows = sampleRows();
    const UndoData all = renumbering::readUndoData(file);
    EXPECT_EQ(all.fileSha256, digest);
    EXPECT_EQ(all.journal.runId, sampleJournal().runId);
    EXPECT_EQ(all.journal.tableOrder, sampleJournal().tableOrder);
    // Fatal, because the checks below index both tables.
    ASSERT_EQ(all.tables.size(), 2U);
    EXPECT_EQ(all.tables[0].primaryKeyColumns, (std::vector<std::string>{"ID", "SEDE \"2\""}));
    expectRows(all.tables[0].moved, rows.moved1);
    expectRows(all.tables[0].kept, rows.kept1);
    EXPECT_TRUE(all.tables[1].primaryKeyColumns.empty());
    expectRows(all.tables[1].moved, rows.moved2);
    EXPECT_TRUE(all.tables[1].kept.empty());

    // An undo keeps only the kept rows; the file is checked just the same.
    const UndoData forUndo = renumbering::readUndoData(file, UndoRowsKept::KeptOnly);
    EXPECT_EQ(forUndo.fileSha256, digest);
    // The moved rows still have to be read for the digest to come out the same, but they are not
    // handed to the caller.
    EXPECT_TRUE(forUndo.tables[0].moved.empty());
    expectRows(forUndo.tables[0].kept, rows.kept1);
}

// The rows' part as the earlier version wrote it, whole in memory, rows sorted by
// record key: its files must still be undone.
std::string earlierVersionText(const renumbering::RunJournal& journal, const Rows& rows) {
    std::string text = renumbering::journalText(journal);
    // Hexadecimal text contains no blanks or line breaks, so lines can be split on them whatever
    // the value holds. An empty value becomes a lone "=", which still counts as a field.
    const auto hex = [](const std::string& bytes) { return "=" + renumbering::hexText(bytes); };
    const auto line = [&](const char* tag, const std::string& table, const UndoRow& row,
                          bool withPatient) {
        std::string out = std::string(tag) + " " + hex(table) + " " + hex(row.recordKey);
        // A moved row carries the position of its patient in the journal's list; a kept row has
        // none.
        if (withPatient) {
            out += " " + std::to_string(row.patient);
        }
        for (const std::string& value : row.primaryKey) {
            out += " " + hex(value);
        }
        return out + "\n";
    };
    text += "primary " + hex("AG1") + " " + hex("ID") + " " + hex("SEDE \"2\"") + "\n";
    for (const UndoRow& row : rows.moved1) {
        text += line("moved", "AG1", row, true);
    }
    for (const UndoRow& row : rows.kept1) {
        text += line("kept", "AG1", row, false);
    }
    text += "primary " + hex("AG2") + "\n" + line("moved", "AG2", rows.moved2[0], true);
    // The closing counts are tables, moved rows and kept rows, here "rows 2 40001 2"; the added 1
    // is the moved row of AG2.
    text += "rows 2 " + std::to_string(rows.moved1.size() + 1) + " " +
            std::to_string(rows.kept1.size()) + "\n";
    // The digest in the last line covers everything before that line, so it has to be computed
    // once the text is complete.
    return text + "sha256 " + platform::sha256Hex(text) + "\n";
}

TEST(UndoFileText, AFileOfTheEarlierVersionIsReadTheSame) {
    TempDir dir;
    const Rows rows = sampleRows();
    const fs::path file = dir.file("earlier.annulla");
    const std::string text = earlierVersionText(sampleJournal(), rows);
    write(file, text);
    const UndoData data = renumbering::readUndoData(file);
    EXPECT_EQ(data.fileSha256, platform::sha256Hex(text));
    expectRows(data.tables[0].moved, rows.moved1);
    expectRows(data.tables[0].kept, rows.kept1);
    expectRows(data.tables[1].moved, rows.moved2);

    // The writer's file of the same rows holds the same lines but for their order.
    const fs::path written = dir.file("written.annulla");
    writeSample(dir.file("journal"), written);
    // Splits at line breaks and counts on the last line ending in one too. The digest line is
    // dropped because it depends on the order of the rows, which is the difference allowed here.
    // Sorting keeps duplicates, so a line written twice would still show.
    auto lines = [](const std::string& whole) {
        std::vector<std::string> out;
        for (std::size_t at = 0; at < whole.size();) {
            const std::size_t end = whole.find('\n', at);
            out.push_back(whole.substr(at, end - at));
            at = end + 1;
        }
        out.pop_back();  // the digest
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(lines(read(written)), lines(text));
}

TEST(UndoFileText, DamagedOrCutShortIsRefusedByItsDigestFirst) {
    TempDir dir;
    const fs::path file = dir.file("conversione.annulla");
    writeSample(dir.file("journal"), file);
    const std::string whole = read(file);
    // The text without its digest line; the search runs from the end because the digest is the
    // last line.
    const std::string text = whole.substr(0, whole.rfind("sha256 "));
    // Gives altered text a matching digest again. The refusal then has to come from the check of
    // the contents, since the digest no longer gives the damage away.
    const auto sealed = [](const std::string& body) {
        return body + "sha256 " + platform::sha256Hex(body) + "\n";
    };
    const std::size_t rowsLine = text.rfind("rows ");
    struct Case {
        const char* what;
        std::string content;
        const char* reason;
    };
    std::string flipped = whole;
    // Replaces a byte with a character that is certain to differ: a "0" becomes "1" and anything
    // else becomes "0".
    flipped[whole.size() / 2] = flipped[whole.size() / 2] == '0' ? '1' : '0';
    // The first four cases fail on the digest, missing or not matching; the sealed ones reach the
    // later checks. In the added rows 414732 is the hexadecimal text of AG2, which the file knows,
    // and 414733 that of AG3, which it does not. The true counts are 2, 40001 and 2, so "rows 2 1
    // 1" contradicts the rows before it.
    const std::vector<Case> cases = {
        {"empty", "", "manca la somma di controllo"},
        {"cut in the middle", whole.substr(0, whole.size() / 2), "manca la somma di controllo"},
        {"cut in the digest line", whole.substr(0, whole.size() - 3),
         "manca la somma di controllo"},
        {"a byte changed", flipped, "la somma di controllo non corrisponde"},
        {"without its counts, sealed", sealed(text.substr(0, rowsLine)), "incompleto"},
        {"a row after the counts, sealed", sealed(text + "kept =414732 =0000000000000001\n"),
         "righe dopo la fine"},
        {"wrong counts, sealed", sealed(text.substr(0, rowsLine) + "rows 2 1 1\n"), "conteggi"},
        {"a row of an unknown table, sealed",
         sealed(text.substr(0, rowsLine) + "kept =414733 =0000000000000001\n" +
                text.substr(rowsLine)),
         "tabella"},
        {"a patient out of range, sealed",
         sealed(text.substr(0, rowsLine) + "moved =414732 =0000000000000001 3\n" +
                text.substr(rowsLine)),
         "righe degli appuntamenti"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(file, c.content);
        const std::string message =
            thrownMessage<renumbering::JournalError>([&] { renumbering::readUndoData(file); });
        // The common words about damage must appear with every reason, so the operator learns that
        // the file itself is at fault.
        EXPECT_NE(message.find("è danneggiato"), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
}

TEST(UndoFileText, NothingIsLeftOfAFileNotFinishedNorOfAProcessThatEnded) {
    TempDir dir;
    const fs::path folder = dir.file("journal");
    fs::create_directory(folder);
    // A process that ended left its file; one that runs (this one) keeps its own.
    const std::string ended = "conversione-00ff-2147483632.annulla.tmp";
    // The number before ".annulla.tmp" is the process id, here that of the test itself, which is
    // certainly running.
    const std::string running =
        "conversione-00ee-" + std::to_string(platform::processId()) + ".annulla.tmp";
    const std::string other = "conversione-123-99.journal";
    // The three files have the same contents, so they can be told apart by their names alone. The
    // journal has another ending and is not the writer's to remove.
    for (const std::string& name : {ended, running, other}) {
        write(folder / name, "x");
    }
    {
        UndoFileWriter writer(folder);
        const renumbering::RunJournal journal = sampleJournal();
        writer.begin(journal, journal.snapshot);
        writer.table("AG1", {"ID"});
        // The three are the running process's file, the journal and the writer's own new file; the
        // one of the ended process is gone as soon as the writer has begun.
        EXPECT_EQ(names(folder).size(), 3U);
        EXPECT_FALSE(fs::exists(folder / ended));
    }
    // Given up before its end, the file goes with its writer, and so does the folder
    // it made.
    EXPECT_EQ(names(folder), (std::vector<std::string>{running, other}));
    {
        UndoFileWriter writer(dir.file("new"));
        writer.begin(sampleJournal(), sampleJournal().snapshot);
        // The writer made both the folder and the file in it. Leaving the block without finish()
        // and rename() must take both away, whereas the folder above existed beforehand and stays.
        EXPECT_EQ(names(dir.file("new")).size(), 1U);
    }
    EXPECT_FALSE(fs::exists(dir.file("new")));
    // An existing file is never replaced.
    write(dir.file("taken.annulla"), "earlier");
    UndoFileWriter writer(folder);
    writer.begin(sampleJournal(), sampleJournal().snapshot);
    // The file is complete here, so the failure that follows can come from the taken name and not
    // from unfinished contents.
    writer.finish();
    EXPECT_NE(thrownMessage<renumbering::UndoFileError>([&] {
                  writer.rename(dir.file("taken.annulla"));
              }).find("non si è potuto scrivere"),
              std::string::npos);
    // The error alone would not be enough: the file that held the name must still have its old
    // contents.
    EXPECT_EQ(read(dir.file("taken.annulla")), "earlier");
}

}  // namespace
