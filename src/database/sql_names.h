#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace db {

// Unquoted SQL names compare without regard to ASCII letter case.
inline bool sameSqlName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// The form in which the server stores an unquoted name.
inline std::string upperSqlName(std::string_view name) {
    std::string result(name);
    for (char& c : result) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return result;
}

// SQL compares texts as if the shorter were padded with blanks, and CHAR values
// arrive padded: without the trailing blanks, two texts SQL calls equal are equal.
inline std::string withoutTrailingBlanks(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// A name from the server's catalogue, quoted so that it is taken as it stands.
inline std::string quotedSqlName(std::string_view name) {
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

}  // namespace db
