#pragma once

#include <string>
#include <vector>

namespace db {

// A statement text with ":NAME" parameters turned into the "?" markers that the
// client library takes, with the name of each marker in order. Names are upper-cased
// unless written in double quotes; string literals, quoted identifiers and comments
// are left alone.
struct ParsedStatement {
    std::string sql;
    std::vector<std::string> parameterNames;
};

ParsedStatement parseNamedParameters(const std::string& text);

}  // namespace db
