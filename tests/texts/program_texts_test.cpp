// The texts that the Win32 window makes of the program's name and of an error's type.

#include <gtest/gtest.h>

#include <string>

#include "texts/program_texts.h"

namespace {

// Both fields hold raw bytes in std::string, so no text conversion comes between the case and the
// function.
struct TitleCase {
    std::string fileName;
    std::string title;
};

// GoogleTest finds this by its name and argument type; PrintToString escapes the bytes that are
// not plain ASCII, which keeps a failure readable.
void PrintTo(const TitleCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.fileName);
}

class ApplicationTitleBytes : public testing::TestWithParam<TitleCase> {};

// The first character keeps its case, even a small one: "mY.PROG.exe" gives "my". Accented letters
// are lowered as well, \x8A to \x9A and \x9F to \xFF, while \xD7 is no letter and stays.
TEST_P(ApplicationTitleBytes, IsTheNameBeforeTheFirstFullStopWithTheRestInLowerCase) {
    EXPECT_EQ(texts::applicationTitle(GetParam().fileName), GetParam().title);
}

// Windows-1252 bytes: "\xC0" is À, "\xE0" à, "\xD7" the multiplication sign, "\x8A" Š.
INSTANTIATE_TEST_SUITE_P(
    FileNames, ApplicationTitleBytes,
    testing::Values(TitleCase{"RENUMBER.EXE", "Renumber"}, TitleCase{"Project1.exe", "Project1"},
                    TitleCase{"PROJECT1.TAR.GZ", "Project1"}, TitleCase{"mY.PROG.exe", "my"},
                    TitleCase{"\xC0"
                              "B\xC7"
                              "D.EXE",
                              "\xC0"
                              "b\xE7"
                              "d"},
                    TitleCase{"A\xD7\x8A\x9F\xDE.exe", "A\xD7\x9A\xFF\xFE"},
                    TitleCase{"\xC0\xC0", "\xC0\xE0"}, TitleCase{"A1-_Z", "A1-_z"},
                    TitleCase{".hidden", ""}, TitleCase{"", ""}, TitleCase{"X", "X"}));

// What follows the last "::" is kept, and a name without one stays whole.
TEST(ErrorKindName, IsTheTypeNameWithoutNamespaces) {
    EXPECT_EQ(texts::errorKindName("db::DatabaseError"), "DatabaseError");
    EXPECT_EQ(texts::errorKindName("std::runtime_error"), "runtime_error");
    EXPECT_EQ(texts::errorKindName("a::b::SilentAbort"), "SilentAbort");
    EXPECT_EQ(texts::errorKindName("SilentAbort"), "SilentAbort");
}

// The place is written as eight capital hexadecimal digits with leading zeros. The first message
// gets a full stop; "100%1!" gets none, because "!" sorts below it.
TEST(StartupReportBytes, FillsTheFormatWithKindModulePlaceAndMessage) {
    EXPECT_EQ(texts::startupReport("DatabaseError", "Project1.exe", 0x0040F2A3U,
                                   "Database name is missing"),
              "Exception DatabaseError in module Project1.exe at 0040F2A3.\r\n"
              "Database name is missing.\r\n");
    // A message that holds a field's marker keeps it.
    EXPECT_EQ(texts::startupReport("SilentAbort", "%2", 0xFFFFFFFFU, "100%1!"),
              "Exception SilentAbort in module %2 at FFFFFFFF.\r\n100%1!\r\n");
}

}  // namespace
