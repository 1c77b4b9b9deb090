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

}  // namespace db
