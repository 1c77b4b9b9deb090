// The plan's packed lists, without a database: each gives back exactly what was put
// in (NULL apart from empty, texts of any bytes), a conversion's counter is laid out
// once it no longer holds, and lookups find the patient or code the maps found.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renumbering/planning/current_codes.h"
#include "renumbering/planning/run_steps.h"
#include "renumbering/records/journal_patients.h"
#include "renumbering/vocabulary/code_index.h"
#include "renumbering/vocabulary/packed_texts.h"

namespace {

using renumbering::CodeIndex;
using renumbering::CurrentCode;
using renumbering::CurrentCodes;
using renumbering::JournalPatient;
using renumbering::JournalPatients;
using renumbering::PackedTexts;

// Compares field by field, so a failure says which one differs, and a NULL flag is checked apart
// from the text beside it.
void expectSame(const JournalPatient& got, const JournalPatient& expected) {
    EXPECT_EQ(got.id, expected.id);
    EXPECT_EQ(got.originalNull, expected.originalNull);
    EXPECT_EQ(got.original, expected.original);
    EXPECT_EQ(got.newNull, expected.newNull);
    EXPECT_EQ(got.newCode, expected.newCode);
}

TEST(PackedTexts, KeepsEveryTextAndLaysTheCounterOutWhereItStopsHolding) {
    struct Case {
        const char* name;
        PackedTexts::Kind kind;
        std::vector<std::string> texts;
        // Whether the list is expected to store the texts themselves, instead of only knowing that
        // they count 1, 2, 3 and so on.
        bool laidOut;
    };
    // A counting list holds as long as the text at position i is i + 1. With "x" in third place it
    // must be laid out, and "1" and "2", never stored until then, must still come back. Starting
    // from "0" or from an empty text breaks the rule at once. The explicit length 3 keeps the zero
    // byte inside its text.
    const std::vector<Case> cases = {
        {"plain", PackedTexts::Kind::Plain, {"7", "", std::string("a\0b", 3), "7"}, true},
        {"the counter", PackedTexts::Kind::Counting, {"1", "2", "3", "4"}, false},
        {"the counter, then another", PackedTexts::Kind::Counting, {"1", "2", "x", "4"}, true},
        {"a counter from 0", PackedTexts::Kind::Counting, {"0", "1"}, true},
        {"empty first", PackedTexts::Kind::Counting, {"", "2"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedTexts texts(c.kind);
        for (const std::string& text : c.texts) {
            texts.push_back(text);
        }
        ASSERT_EQ(texts.size(), c.texts.size());
        EXPECT_EQ(texts.laidOut(), c.laidOut);
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            EXPECT_EQ(texts.at(i), c.texts[i]);
        }
        // One past the end is an error, even for a counter that could easily work out a next
        // number.
        EXPECT_THROW(texts.at(c.texts.size()), std::out_of_range);
    }
}

TEST(JournalPatients, GivesBackEachPatientAsPutInAndItsViewOutlivesAMove) {
    // A conversion (new codes 1, 2, 3...), and an undo of it, whose old codes are.
    const std::vector<JournalPatient> conversion = {{"10", false, "20", "1"},
                                                    {"20", true, "", "2"},
                                                    {"30", false, "a b\n;\"", "3"},
                                                    {"40", false, "", "4"}};
    std::vector<JournalPatient> undo;
    undo.reserve(conversion.size());
    for (const JournalPatient& patient : conversion) {
        // Old and new change places, and the NULL flag moves with its text: patient 20 had no
        // code, so its undo has a NULL new code. Here it is the old codes that count 1 to 4.
        undo.push_back(
            {patient.id, false, patient.newCode, patient.original, patient.originalNull});
    }
    for (const auto& patients : {conversion, undo}) {
        JournalPatients list;
        for (const JournalPatient& patient : patients) {
            list.push_back(patient);
        }
        // Taken before the move on purpose: it must go on reading the same patients once the list
        // has passed to another owner.
        const JournalPatients::View view = list.view();
        const JournalPatients moved = std::move(list);
        // A copy is a list of its own.
        JournalPatients copied = moved;
        // The fifth code would be "5" if the counter went on, so "9" makes the copy lay its codes
        // out. The original and the view must not notice.
        copied.push_back({"99", false, "9", "9"});
        ASSERT_EQ(view.size(), patients.size());
        ASSERT_EQ(moved.size(), patients.size());
        ASSERT_EQ(copied.size(), patients.size() + 1);
        std::size_t i = 0;
        for (const JournalPatient& patient : moved) {
            expectSame(patient, patients[i]);
            expectSame(copied[i], patients[i]);
            expectSame(view[i], patients[i]);
            EXPECT_EQ(view.id(i), patients[i].id);
            ++i;
        }
        // The loop compares only what it is given, so this confirms that the iteration did not end
        // early.
        EXPECT_EQ(i, patients.size());
        EXPECT_THROW(moved.at(patients.size()), std::out_of_range);
    }
}

TEST(CurrentCodes, FindsEachPatientsCodeReadOrTakenFromTheJournal) {
    CurrentCodes read;
    // The keys are added out of order on purpose, since putting them in order is left to finish().
    read.add("30", false, "7");
    read.add("10", true, "");
    read.add("20", false, "");
    read.add("30", false, "8");  // the key twice: the last read counts, as a map's would
    read.finish();
    // The keys here are not in order either, and patient 20 is left out to show that a missing
    // patient differs from an empty code.
    const JournalPatients journal = {{"30", false, "7", "1"}, {"10", true, "", "2"}};
    // Ready for lookups as it is: the test calls no finish() on it.
    const CurrentCodes fromJournal = CurrentCodes::ofJournal(journal.view());

    struct Expected {
        const char* id;
        bool found;
        bool isNull;
        const char* code;
    };
    // Both sources answer the same questions. Patient 30 is "8" in the one read, where the later
    // of its two rows counts, and "7" in the journal.
    for (const auto& [codes, expected] :
         std::vector<std::pair<const CurrentCodes*, std::vector<Expected>>>{
             {&read, {{"30", true, false, "8"}, {"10", true, true, ""}, {"20", true, false, ""}}},
             {&fromJournal,
              {{"30", true, false, "7"}, {"10", true, true, ""}, {"20", false, false, ""}}}}) {
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.id);
            const std::optional<CurrentCode> found = codes->find(e.id);
            ASSERT_EQ(found.has_value(), e.found);
            if (found) {
                EXPECT_EQ(found->isNull, e.isNull);
                EXPECT_EQ(found->code, e.code);
            }
        }
        // "3" is the beginning of "30" and "300" goes on from it, so neither may match: the whole
        // key is compared.
        EXPECT_FALSE(codes->find("3").has_value());
        EXPECT_FALSE(codes->find("300").has_value());
    }
    // Going through the codes follows the journal's own order, 30 before 10, and not the order of
    // the keys.
    std::vector<std::string> listed;
    for (const auto& [id, code] : fromJournal) {
        listed.push_back(std::string(id) + "=" + (code.isNull ? "NULL" : code.code));
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"30=7", "10=NULL"}));
    // A lookup before finish() is refused with an exception instead of giving a wrong answer.
    CurrentCodes unsorted;
    unsorted.add("1", false, "1");
    EXPECT_THROW(unsorted.find("1"), std::logic_error);
}

TEST(CodeIndex, FindsTheFirstNumberAddedForACode) {
    CodeIndex index;
    // Codes are texts, not numbers: "7" and "007" are different, and so are an empty code and a
    // single zero byte. "7" comes twice, with 0 and 3, and here the first one wins, unlike the
    // current codes above.
    const std::vector<std::pair<std::string, std::uint32_t>> added = {
        {"7", 0}, {"", 1}, {"007", 2}, {"7", 3}, {std::string("\0", 1), 4}, {"70", 5}};
    for (const auto& [code, value] : added) {
        index.add(code, value);
    }
    index.finish();
    EXPECT_EQ(index.find("7"), 0U);
    EXPECT_EQ(index.find(""), 1U);
    EXPECT_EQ(index.find("007"), 2U);
    EXPECT_EQ(index.find(std::string("\0", 1)), 4U);
    EXPECT_EQ(index.find("70"), 5U);
    EXPECT_FALSE(index.find("8").has_value());
    EXPECT_FALSE(index.contains("07"));
}

TEST(RunSteps, GiveBackEachStepWithItsPatientAndClaims) {
    const JournalPatients patients = {{"10", false, "20", "1"}, {"20", false, "30", "2"}};
    // The first argument is the length of the table's keys, 2 for "ab" and 4 for "cdef". Each
    // table knows one code, an old code of one of the patients.
    const renumbering::CodeKeys table1(2, {{"20", "ab"}});
    const renumbering::CodeKeys table2(4, {{"30", "cdef"}});
    renumbering::RunSteps steps(patients.view(), {&table1, &table2});
    constexpr std::uint32_t kNone = renumbering::RunSteps::kNoClaim;
    // One entry for each table, in the order the tables were given: the position of the claimed
    // code in that table, or kNone.
    const std::vector<std::uint32_t> firstClaims = {0, kNone};
    // The refused step must leave nothing behind, because the next one pushed still has to belong
    // to the first patient.
    EXPECT_THROW(steps.push_back(true, false, std::vector<std::uint32_t>{1, kNone}),
                 std::logic_error);  // no second code in the first table
    steps.push_back(true, false, firstClaims);
    steps.push_back(false, true, std::vector<std::uint32_t>{kNone, 0});
    EXPECT_THROW(steps.push_back(true, true, firstClaims), std::logic_error);  // no third patient
    // A table without a claim gives an empty key, so the position in the list still tells which
    // table a key belongs to.
    const std::vector<std::string_view> first = {"ab", ""};
    const std::vector<std::string_view> second = {"", "cdef"};
    ASSERT_EQ(steps.size(), 2U);
    std::size_t i = 0;
    for (const renumbering::RunStep& step : steps) {
        // Steps carry no patient when pushed: the nth step belongs to the nth patient of the view.
        EXPECT_EQ(step.index, i);
        EXPECT_EQ(step.patient->id, patients[i].id);
        EXPECT_EQ(step.writePatient, i == 0);
        EXPECT_EQ(step.carryAppointments, i == 1);
        const std::vector<std::string_view> claims(step.keysPerTable.begin(),
                                                   step.keysPerTable.end());
        EXPECT_EQ(claims, i == 0 ? first : second);
        ++i;
    }
    EXPECT_THROW(steps.at(2), std::out_of_range);
    // With no appointment tables a step is still valid and its list of claims is simply empty.
    renumbering::RunSteps none(patients.view(), {});
    none.push_back(true, false, {});
    EXPECT_TRUE(none[0].keysPerTable.empty());
}

}  // namespace
