// Type names as the start-up failure report shows them.

#include "platform/demangle.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <system_error>

namespace {

// Declared in the unnamed namespace so that one case covers a type whose scope has no name of its
// own.
struct LocalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

TEST(Demangle, GivesTheSourceSpellingWithTheNamespaces) {
    EXPECT_EQ(platform::typeName(typeid(std::runtime_error)), "std::runtime_error");
    EXPECT_EQ(platform::typeName(typeid(std::system_error)), "std::system_error");
    // The unnamed scope is spelled out in the result, in front of the type's own name.
    EXPECT_EQ(platform::typeName(typeid(LocalError)), "(anonymous namespace)::LocalError");
    EXPECT_EQ(platform::typeName(typeid(int)), "int");
}

}  // namespace
