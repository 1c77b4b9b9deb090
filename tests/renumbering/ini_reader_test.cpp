/*
 * Checks how IniReader turns settings text into entries, mostly through tables of small texts
 * given to fromText(), and at the end through files on disk. Three questions are put to the
 * reader: the names in a section, its "name=value" entries, and one value with a default. The
 * entries follow from the other two, since each listed name is paired with the value that a lookup
 * of that name finds. Repeated names and names cut by the size limit therefore show up in the
 * entries in ways that a plain list of lines would not explain.
 */
#include "renumbering/settings/ini_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/utf16_text.h"

namespace renumbering {
namespace {

using Strings = std::vector<std::string>;
using testing_support::utf16;

// The label becomes part of the test's name, so within one suite it must be unique and made of
// characters that GoogleTest accepts in names.
struct SectionCase {
    const char* label;
    std::string text;
    Strings expected;  // sectionValues("Agenda")
};

class SectionValuesTest : public testing::TestWithParam<SectionCase> {};

TEST_P(SectionValuesTest, ReadsTheAgendaSection) {
    const SectionCase& c = GetParam();
    const IniReader reader = IniReader::fromText(c.text);
    EXPECT_EQ(reader.sectionValues("Agenda"), c.expected);

    // The expected names are derived from the expected entries, up to the first '=': "k=a=b=c"
    // gives "k". This holds as long as no case expects a name that itself contains '='.
    Strings names;
    for (const std::string& entry : c.expected) {
        names.push_back(entry.substr(0, entry.find('=')));
    }
    EXPECT_EQ(reader.entryNames("Agenda"), names);
}

// Some cases rest on finer rules. Only one matching pair of quotes goes, so ""q"" becomes "q" with
// its inner pair, while a lone or mixed quote stays. A second [AGENDA] is passed over whole, so
// its b=2 is not listed. A line that starts with '[' but has no closing bracket is neither header
// nor entry: after "[Other" and "[x=y" the section goes on, and b=2 still belongs to it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SectionValuesTest,
    testing::Values(
        SectionCase{"LineOrderWhateverTheNames",
                    "[Agenda]\nzeta=AGENDA_B\nalpha=AGENDA_A\n",
                    {"zeta=AGENDA_B", "alpha=AGENDA_A"}},
        SectionCase{"ValueWithEqualsKeptWhole", "[Agenda]\nk=a=b=c\n", {"k=a=b=c"}},
        SectionCase{"EmptyValueKept", "[Agenda]\nk=\nj=x\n", {"k=", "j=x"}},
        SectionCase{"TwoNamesSameValue", "[Agenda]\na=T\nb=T\n", {"a=T", "b=T"}},
        SectionCase{"NoSuchSection", "[Other]\na=1\n", {}},
        SectionCase{"NoHeaderAtAll", "a=1\nb=2\n", {}}, SectionCase{"EmptyText", "", {}},
        SectionCase{"SectionCaseIgnored", "[aGeNdA]\nKey=1\n", {"Key=1"}},
        SectionCase{"BlanksDropped",
                    "  [ Agenda ] trailing text\n \t name one \t = \t value one \t \n",
                    {"name one=value one"}},
        SectionCase{"QuotesRemoved",
                    "[Agenda]\n"
                    "a=\"x\"\nb='y'\nc=\"z'\nd='w\"\ne=\"\"q\"\"\nf=\"\ng= \" in \" \n",
                    {"a=x", "b=y", "c=\"z'", "d='w\"", "e=\"q\"", "f=\"", "g= in "}},
        SectionCase{"OtherSectionsIgnored", "[First]\na=1\n[Agenda]\nb=2\n[Last]\nc=3\n", {"b=2"}},
        SectionCase{"LineEnds", "[Agenda]\r\na=1\r\nb=2\nc=3\rd=4", {"a=1", "b=2", "c=3", "d=4"}},
        SectionCase{"RepeatedNameListedAtEachLineWithTheFirstValue",
                    "[Agenda]\na=1\nb=2\nA=3\n",
                    {"a=1", "b=2", "A=1"}},
        SectionCase{"RepeatedSectionFirstCounts",
                    "[Agenda]\na=1\n[Other]\nz=9\n[AGENDA]\nb=2\na=5\n",
                    {"a=1"}},
        SectionCase{"CommentsAndBlankLinesSkipped",
                    "; head\n\n[Agenda]\n\n; a=1\n  ;c=3\n   \nb=2\n\n",
                    {"b=2"}},
        SectionCase{"LineWithoutEqualsIsNoEntry", "[Agenda]\nlonely\nb=2\n", {"b=2"}},
        SectionCase{"HeaderWithoutBracketOpensNoSection", "[Agenda\na=1\n[Other]\nb=2\n", {}},
        SectionCase{"HeaderWithoutBracketEndsNoSection",
                    "[Agenda]\na=1\n[Other\n[x=y\nb=2\n[Last]\nc=3\n",
                    {"a=1", "b=2"}},
        SectionCase{"Utf8ByteOrderMarkBeforeTheHeader",
                    "\xEF\xBB\xBF[Agenda]\r\nT=SALA_\xC3\x88\r\n",
                    {"T=SALA_\xC8"}},
        SectionCase{
            "Utf8ByteOrderMarkElsewhereIsText", "[Agenda]\n\xEF\xBB\xBFT=1\n", {"\xEF\xBB\xBFT=1"}},
        SectionCase{"EmptyNameSkipped", "[Agenda]\n=orphan\nb=2\n", {"b=2"}}),
    [](const testing::TestParamInfo<SectionCase>& caseInfo) { return caseInfo.param.label; });

struct ValueCase {
    const char* label;
    std::string text;
    std::string section;
    std::string name;
    std::string expected;  // with default "dflt"
};

class ValueTest : public testing::TestWithParam<ValueCase> {};

// The default "dflt" appears in no case's text, so getting it back means that no entry was found,
// which an empty value could not tell apart.
TEST_P(ValueTest, LooksUpTheFirstEntry) {
    const ValueCase& c = GetParam();
    EXPECT_EQ(IniReader::fromText(c.text).value(c.section, c.name, "dflt"), c.expected);
}

// A line counts as an entry only if it has '=': with "k" and then "K=5", the lookup of "k" passes
// over the first line and gives "5". With "k=" the entry exists, so the result is empty and not
// the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValueTest,
    testing::Values(ValueCase{"NameCaseIgnored", "[Agenda]\nKey=1\n", "AGENDA", "kEY", "1"},
                    ValueCase{"FirstOfRepeatedName", "[Agenda]\na=1\nA=3\n", "Agenda", "A", "1"},
                    ValueCase{"ValueWithEquals", "[Agenda]\nk = a=b \n", "Agenda", "k", "a=b"},
                    ValueCase{"EmptyValueIsNotDefault", "[Agenda]\nk=\n", "Agenda", "k", ""},
                    ValueCase{"NameOnlyLineGivesDefault", "[Agenda]\nk\n", "Agenda", "k", "dflt"},
                    ValueCase{"NameOnlyLineIsPassedOver", "[Agenda]\nk\nK=5\n", "Agenda", "k", "5"},
                    ValueCase{"MissingNameGivesDefault", "[Agenda]\nk=1\n", "Agenda", "j", "dflt"},
                    ValueCase{"MissingSectionGivesDefault", "[Other]\nk=1\n", "Agenda", "k",
                              "dflt"},
                    ValueCase{"NameInOtherSectionGivesDefault", "[Agenda]\na=1\n[Other]\nk=1\n",
                              "Agenda", "k", "dflt"}),
    [](const testing::TestParamInfo<ValueCase>& caseInfo) { return caseInfo.param.label; });

// "keyNNNN" for n = 1..count: 7 characters, 8 with the zero after each in the buffer.
std::string numberedEntries(int count) {
    // No other header follows, so whatever a caller appends to the text still belongs to [Agenda].
    std::string text = "[Agenda]\n";
    for (int n = 1; n <= count; ++n) {
        char name[16];
        // The width of 4 is a minimum, so the names keep their 7 characters only up to a count of
        // 9999, and the sums of the cases below depend on that length.
        std::snprintf(name, sizeof name, "key%04d", n);
        text += std::string(name) + "=v\n";
    }
    return text;
}

// The numbered entries bring the list of names close to its limit, and the tail then decides where
// the cut falls.
struct NamesLimitCase {
    const char* label;
    int numbered;      // entries "key0001".."keyNNNN" first
    std::string tail;  // entries after them
    std::size_t expectedCount;
    std::string expectedLast;
};

class NamesLimitTest : public testing::TestWithParam<NamesLimitCase> {};

TEST_P(NamesLimitTest, CutsAtTheNamesBuffer) {
    const NamesLimitCase& c = GetParam();
    const IniReader reader = IniReader::fromText(numberedEntries(c.numbered) + c.tail);
    const Strings names = reader.entryNames("Agenda");
    // Fatal on a mismatch, as front() and back() need a list that is not empty.
    ASSERT_EQ(names.size(), c.expectedCount);
    EXPECT_EQ(names.front(), "key0001");
    EXPECT_EQ(names.back(), c.expectedLast);
    const Strings values = reader.sectionValues("Agenda");
    // The entries are built from the cut list of names, so they stop at the same count.
    ASSERT_EQ(values.size(), c.expectedCount);
    EXPECT_EQ(values.front(), "key0001=v");
}

// 2047 numbered names fill 16376 of the 16382 characters the list may take when it
// does not fit whole with its final zero into the 16384 of the buffer.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamesLimitTest,
    testing::Values(
        // 2100 * 8 + 1 characters: key2048 is cut to its first 6 characters,
        // key2049..key2100 are lost.
        NamesLimitCase{"CutNameAndLostNames", 2100, "", 2048, "key204"},
        // 16383 characters and the final zero fill the buffer exactly.
        NamesLimitCase{"ExactFit", 2047, "zzzzzz=1\n", 2048, "zzzzzz"},
        // One character more: the last name loses its last character.
        NamesLimitCase{"OneTooMany", 2047, "zzzzzzz=1\n", 2048, "zzzzzz"},
        // The cut falls right after a name's zero: the next name is lost whole.
        NamesLimitCase{"CutAfterAZero", 2046, "abcdefghijklm=1\nlost=2\n", 2047, "abcdefghijklm"},
        // A repeated name takes room again: it is the one cut.
        NamesLimitCase{"RepeatsTakeRoom", 2047, "KEY0001=x\nzzzzzz=1\n", 2048, "KEY000"}),
    [](const testing::TestParamInfo<NamesLimitCase>& caseInfo) { return caseInfo.param.label; });

// The last name in the list is cut to "key204", which matches no entry, so its lookup finds
// nothing and the value is empty. The name before it, key2047, is whole and keeps its value.
TEST(IniReaderTest, CutNameGetsNoValue) {
    const Strings values = IniReader::fromText(numberedEntries(2100)).sectionValues("Agenda");
    ASSERT_EQ(values.size(), 2048U);
    EXPECT_EQ(values[2046], "key2047=v");
    EXPECT_EQ(values.back(), "key204=");
}

// The 2047 characters are all x, so the quotes are removed before the cut: cut first, the value
// would keep an opening quote without its partner. The limit is on the value alone, as the entry
// with "k=" before it is 2049 characters long.
TEST(IniReaderTest, ValueCutToTheValueBuffer) {
    const std::string longValue(3000, 'x');
    const IniReader reader = IniReader::fromText("[Agenda]\nk=\"" + longValue + "\"\n");
    EXPECT_EQ(reader.value("Agenda", "k"), std::string(2047, 'x'));
    EXPECT_EQ(reader.sectionValues("Agenda"), Strings{"k=" + std::string(2047, 'x')});
}

// The value of T2 shows the conversion: U+0152 has a place in Windows-1252 and becomes 0x8C,
// U+0101 has none and becomes one '?', and U+1F600 takes two UTF-16 units and becomes two.
TEST(IniReaderTest, ReadsUtf16TextInEitherByteOrderAsWindows1252) {
    const std::u16string text =
        u"; \u20AC\r\n[Agenda]\r\nT1=SALA_\u00C8\r\nT2 = "
        u"\"\u0152\u0101\U0001F600\"\r\n[Altro]\r\nX=1\r\n";
    for (const bool littleEndian : {true, false}) {
        const IniReader reader = IniReader::fromText(utf16(text, littleEndian));
        EXPECT_EQ(reader.sectionValues("Agenda"), (Strings{"T1=SALA_\xC8", "T2=\x8C???"}))
            << littleEndian;
        EXPECT_EQ(reader.value("agenda", "t1"), "SALA_\xC8");
    }
}

TEST(IniReaderTest, ReadsAFileOnDisk) {
    // The random suffix keeps runs that share the temporary folder out of each other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("ini_reader_test_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "Lista.ini";
    {
        // The inner block closes the stream, so the bytes are on file before the reader opens it.
        std::ofstream out(file, std::ios::binary);
        out << "[Agenda]\r\nAGENDA1=\"Studio \xE0\"\r\nAGENDA2 = Sala 2\r\n[Other]\r\nx=1\r\n";
    }
    const IniReader reader(file);
    EXPECT_EQ(reader.sectionValues("Agenda"), (Strings{"AGENDA1=Studio \xE0", "AGENDA2=Sala 2"}));
    // The unnamed stream empties the file on opening and closes at the end of this statement, so
    // the next line's new reader finds only the UTF-16 text.
    std::ofstream(file, std::ios::binary) << utf16(u"[Agenda]\r\nA=\u00E0\r\n", true);
    EXPECT_EQ(IniReader(file).sectionValues("Agenda"), Strings{"A=\xE0"});
    std::filesystem::remove_all(folder);
}

// A path that does not exist is no error: construction succeeds and each question gets the same
// answer as for an empty text.
TEST(IniReaderTest, MissingFileReadsAsEmpty) {
    const IniReader reader(std::filesystem::temp_directory_path() / "ini_reader_test_missing" /
                           "Lista.ini");
    EXPECT_TRUE(reader.entryNames("Agenda").empty());
    EXPECT_TRUE(reader.sectionValues("Agenda").empty());
    EXPECT_EQ(reader.value("Agenda", "k", "dflt"), "dflt");
}

}  // namespace
}  // namespace renumbering
