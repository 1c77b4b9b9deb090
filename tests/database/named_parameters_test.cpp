/*
 * Checks the rewriting of named parameters into question marks, with the names returned in the
 * order of their markers so that values can be bound by position.
 */
#include "database/named_parameters.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::string text;
    std::string sql;
    std::vector<std::string> names;
};

TEST(NamedParameters, BecomeMarkersOutsideLiteralsAndComments) {
    // Plain names come back in upper case and quoted ones unchanged. A repeated name is listed
    // once per marker: ":A, :a" gives A twice. A double colon, a colon followed by a space and an
    // unterminated literal leave the text as it is.
    const std::vector<Case> cases = {
        {"update T set BADGE = :New where BADGE = :old_badge",
         "update T set BADGE = ? where BADGE = ?",
         {"NEW", "OLD_BADGE"}},
        {"select ':NOT' from T where A = :A and B = ':x''y:z'",
         "select ':NOT' from T where A = ? and B = ':x''y:z'",
         {"A"}},
        {"select \"A:B\" from T -- :C\nwhere X = :X /* :D */",
         "select \"A:B\" from T -- :C\nwhere X = ? /* :D */",
         {"X"}},
        {"select :A, :a, :B$1 from T", "select ?, ?, ? from T", {"A", "A", "B$1"}},
        {"select :\"MixedCase\" from T", "select ? from T", {"MixedCase"}},
        {"select a::b, x : y from T", "select a::b, x : y from T", {}},
        {"select 'unterminated :A", "select 'unterminated :A", {}},
    };
    for (const Case& c : cases) {
        const db::ParsedStatement parsed = db::parseNamedParameters(c.text);
        EXPECT_EQ(parsed.sql, c.sql) << c.text;
        EXPECT_EQ(parsed.parameterNames, c.names) << c.text;
    }
}

}  // namespace
