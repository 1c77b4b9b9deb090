/*
 * Checks the conversion of settings text to Windows-1252 bytes, which is chosen by the mark at the
 * very start: FF FE or FE FF for UTF-16, EF BB BF for UTF-8. Without a mark there the bytes come
 * back as they are, even if they hold a mark further on.
 */
#include "renumbering/settings/ini_text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace renumbering {
namespace {

// Both texts are std::string because some hold zero bytes; such literals need the s suffix, or
// they would end at the first zero.
struct EncodingCase {
    const char* label;
    std::string text;
    std::string expected;
};

class SettingsTextAsAnsiTest : public testing::TestWithParam<EncodingCase> {};

TEST_P(SettingsTextAsAnsiTest, GivesWindows1252Bytes) {
    EXPECT_EQ(settingsTextAsAnsi(GetParam().text), GetParam().expected);
}

using namespace std::string_literals;

// What does not fit becomes '?', counted differently by encoding. UTF-16 gives one for each unit,
// so the surrogate pair D83D DE00 makes two; UTF-8 gives one for each well-formed sequence, so the
// four bytes F0 9F 98 80 make one. Some literals are split after the mark because a hex escape
// would otherwise take in a following letter such as 'A' as another digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsTextAsAnsiTest,
    testing::Values(
        EncodingCase{"NoMarkUnchanged", "[A]\r\nx=\xC8\xFF\xFE\x00"s, "[A]\r\nx=\xC8\xFF\xFE\x00"s},
        EncodingCase{"MarkNotAtTheStartUnchanged", "x\xFF\xFEy", "x\xFF\xFEy"},
        EncodingCase{"Utf16LeAsciiAndLatin1",
                     "\xFF\xFE"
                     "A\0\xE0\0\xFF\0"s,
                     "A\xE0\xFF"},
        EncodingCase{"Utf16BeAsciiAndLatin1",
                     "\xFE\xFF"
                     "\0A\0\xE0\0\xFF"s,
                     "A\xE0\xFF"},
        // Euro sign, S caron, right single quote, Y diaeresis: the 0x80-0x9F table.
        EncodingCase{"Utf16Windows1252Table", "\xFF\xFE\xAC\x20\x60\x01\x19\x20\x78\x01",
                     "\x80\x8A\x92\x9F"},
        // The five unassigned bytes keep their C1 controls; the others do not fit.
        EncodingCase{"Utf16C1Controls", "\xFF\xFE\x81\0\x8D\0\x80\0\x9F\0"s, "\x81\x8D??"},
        EncodingCase{"Utf16OutsideWindows1252", "\xFF\xFE\x01\x01\x00\x04\x3D\xD8\x00\xDE"s,
                     "????"},
        EncodingCase{"Utf16LoneSurrogate", "\xFE\xFF\xD8\x00\x00X"s, "?X"},
        EncodingCase{"Utf16ZeroKept",
                     "\xFF\xFE"
                     "a\0\0\0b\0"s,
                     "a\0b"s},
        EncodingCase{"Utf16OddLastByteDropped",
                     "\xFF\xFE"
                     "a\0b"s,
                     "a"},
        EncodingCase{"Utf16MarkOnly", "\xFE\xFF", ""},
        EncodingCase{"Utf8MarkDropped", "\xEF\xBB\xBF[Agenda]", "[Agenda]"},
        EncodingCase{"Utf8Converted", "\xEF\xBB\xBF\xC3\x88\xE2\x82\xAC\xC5\x93\xC2\x81",
                     "\xC8\x80\x9C\x81"},
        EncodingCase{"Utf8OutsideWindows1252", "\xEF\xBB\xBF\xC4\x81\xF0\x9F\x98\x80x", "??x"},
        // Each byte of a malformed sequence: truncated, overlong, surrogate, stray.
        EncodingCase{"Utf8Malformed", "\xEF\xBB\xBF\xC3x\xC0\x80\xED\xA0\x80\x80\xFF",
                     "?x???????"}),
    [](const testing::TestParamInfo<EncodingCase>& caseInfo) { return caseInfo.param.label; });

}  // namespace
}  // namespace renumbering
