// The compact snapshot of one table: codes found by binary search, each code's keys
// together in the order its rows came, and a counted table's rows and least key.

#include "renumbering/vocabulary/code_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using renumbering::CodeKeys;

std::string key(char row) {
    return std::string(3, '\0') + row;
}

TEST(CodeKeys, KeepsEachCodesKeysTogetherInTheOrderTheyCame) {
    CodeKeys::Builder builder(4);
    // Rows as a table gives them: codes interleaved, empty and blank-led codes too.
    const std::vector<std::pair<std::string, char>> rows = {
        {"7", 'a'}, {"10", 'b'}, {"7", 'c'}, {"", 'd'}, {"10", 'e'}, {"7", 'f'}, {" 7", 'g'}};
    for (const auto& [code, row] : rows) {
        builder.add(code, key(row));
    }
    CodeKeys keys = builder.finish();
    EXPECT_FALSE(keys.counted());
    ASSERT_EQ(keys.size(), 4U);
    // In byte order.
    std::vector<std::string> codes;
    for (const auto& [code, codeKeys] : keys) {
        codes.emplace_back(code);
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"", " 7", "10", "7"}));
    const std::size_t seven = keys.find("7");
    ASSERT_LT(seven, keys.size());
    EXPECT_EQ(keys.keys(seven), key('a') + key('c') + key('f'));
    EXPECT_EQ(keys.rows(seven), 3U);
    EXPECT_EQ(keys.keys(keys.find("10")), key('b') + key('e'));
    EXPECT_EQ(keys.rows(keys.find("")), 1U);
    for (const char* absent : {"70", "1", "7 ", "zz"}) {
        EXPECT_EQ(keys.find(absent), keys.size()) << absent;
    }
    // Views stay where they are when the whole is moved.
    const std::string_view view = keys.keys(seven);
    const CodeKeys moved = std::move(keys);
    EXPECT_EQ(moved.keys(moved.find("7")).data(), view.data());
    // The same codes and keys, given whole and in another order.
    const std::string ten = key('b') + key('e');
    const std::string blankSeven = key('g');
    const std::string empty = key('d');
    const std::string sevens = key('a') + key('c') + key('f');
    EXPECT_EQ(moved, CodeKeys(4, {{"10", ten}, {" 7", blankSeven}, {"", empty}, {"7", sevens}}));
    // Given in code order, once each: laid out as they come, the same.
    CodeKeys::OrderedBuilder ordered(4);
    ordered.add("", empty);
    ordered.add(" 7", blankSeven);
    ordered.add("10", ten);
    EXPECT_THROW(ordered.add("10", key('x')), std::logic_error);  // not after "10"
    EXPECT_THROW(ordered.add("1", key('x')), std::logic_error);
    EXPECT_THROW(ordered.add("7", "abc"), std::invalid_argument);
    ordered.add("7", sevens);
    EXPECT_EQ(ordered.finish(), moved);
    EXPECT_FALSE(moved == CodeKeys(4, {{"10", ten}}));
}

TEST(CodeKeys, ACountedTableKeepsTheRowsOfEachCode) {
    CodeKeys::Builder builder(4);
    // Values that the server grouped apart and the run takes for one code ("7" and
    // "7 ") come in twice.
    builder.addCounted("7", 5);
    builder.addCounted("12", 2);
    builder.addCounted("7", 4);
    builder.addCounted("7", 1);
    const CodeKeys keys = builder.finish();
    EXPECT_TRUE(keys.counted());
    ASSERT_EQ(keys.size(), 2U);
    EXPECT_EQ(keys.code(0), "12");
    EXPECT_EQ(keys.rows(keys.find("7")), 10U);
    EXPECT_EQ(keys.rows(keys.find("12")), 2U);
    EXPECT_TRUE(keys.keys(keys.find("7")).empty());

    CodeKeys::Builder mixed(4);
    mixed.add("1", key('a'));
    EXPECT_THROW(mixed.addCounted("2", 1), std::logic_error);
    EXPECT_THROW(mixed.add("1", "abc"), std::invalid_argument);
}

}  // namespace
