/*
 * Checks the decoding of information replies: finding an item's data in a buffer, then turning
 * such bytes into a number. A reply is a row of clusters, each an item byte, a two-byte length
 * with the low byte first, and the data.
 */
#include "database/info_reply.h"

#include <gtest/gtest.h>
#include <ibase.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(InfoReply, FindsTheFirstClusterOfAnItemAndNothingInACutReply) {
    // Two clusters, then the end; a third past the end is never looked at.
    const std::string reply = "\x04\x02\x00\x10\x00"s + "\x0e\x01\x00\x07"s +
                              std::string(1, isc_info_end) + "\x05\x01\x00\x09"s;
    struct Case {
        std::string reply;
        char item;
        std::optional<std::string> data;
    };
    const std::vector<Case> cases = {
        {reply, 0x04, "\x10\x00"s},
        {reply, 0x0e, "\x07"s},
        {reply, 0x05, std::nullopt},
        {"\x04\x00\x00"s + "\x04\x01\x00\x01"s, 0x04, ""s},
        // The length says more than the reply holds.
        {"\x04\x05\x00\x01\x02"s, 0x04, std::nullopt},
        {"\x0e\x01\x00\x07\x04\x05"s, 0x04, std::nullopt},
        {"", 0x04, std::nullopt},
    };
    for (const Case& c : cases) {
        // The result is a view into c.reply and is valid only as long as that string.
        const std::optional<std::string_view> found = db::findInfoItem(c.reply, c.item);
        ASSERT_EQ(found.has_value(), c.data.has_value()) << int(c.item);
        if (found) {
            EXPECT_EQ(std::string(*found), *c.data);
        }
    }
}

TEST(InfoReply, ReadsLittleEndianIntegersSignExtended) {
    struct Case {
        std::string bytes;
        std::int64_t value;
    };
    // The top bit of the last byte gives the sign: 00 80 is 0x8000 in two bytes, hence -32768.
    const std::vector<Case> cases = {
        {"", 0},
        {"\x01"s, 1},
        {"\xff"s, -1},
        {"\x34\x12"s, 0x1234},
        {"\x00\x80"s, -32768},
        {"\xff\xff\xff\x7f"s, 0x7fffffff},
        {"\x01\x02\x03\x04\x05\x06\x07\x08"s, 0x0807060504030201},
        // Only the first 8 bytes count.
        {"\x01\x00\x00\x00\x00\x00\x00\x00\x09"s, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db::littleEndianInteger(c.bytes), c.value) << c.bytes.size();
    }
}

}  // namespace
