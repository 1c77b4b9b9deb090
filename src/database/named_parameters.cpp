/*
 * Rewrites a statement text in one pass from left to right, with i as the single read position.
 * Each branch consumes a whole token, which keeps a colon inside a literal or comment from being
 * taken for a parameter. A parameter adds one marker and one name together, so a name used twice
 * is listed twice.
 */
#include "database/named_parameters.h"

#include <cctype>

#include "database/sql_names.h"

namespace db {

namespace {

// isalnum is undefined for negative values, which a plain char above 127 can have; hence the cast.
bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$';
}

}  // namespace

ParsedStatement parseNamedParameters(const std::string& text) {
    ParsedStatement parsed;
    parsed.sql.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    auto copyQuoted = [&](char quote) {
        // A doubled quote stands for itself inside the literal.
        parsed.sql += text[i++];
        while (i < n) {
            parsed.sql += text[i];
            if (text[i++] == quote) {
                // In 'it''s :x' the second quote has another behind it, so both are copied and the
                // scan stays inside the literal; :x remains text.
                if (i < n && text[i] == quote) {
                    parsed.sql += text[i++];
                    continue;
                }
                break;
            }
        }
    };
    while (i < n) {
        const char c = text[i];
        if (c == '\'' || c == '"') {
            copyQuoted(c);
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            const size_t end = text.find('\n', i);
            // Stops before the line feed, which the next turn copies as an ordinary character. A
            // comment on the last line runs to the end of the text.
            const size_t stop = end == std::string::npos ? n : end;
            parsed.sql.append(text, i, stop - i);
            i = stop;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? n : end + 2;
            parsed.sql.append(text, i, stop - i);
            i = stop;
        } else if (c == ':' && i + 1 < n && text[i + 1] == ':') {
            // Both colons are consumed together; otherwise the second one in "::NAME" would start
            // a parameter.
            parsed.sql += "::";
            i += 2;
        } else if (c == ':' && i + 1 < n && text[i + 1] == '"') {
            const size_t end = text.find('"', i + 2);
            const size_t stop = end == std::string::npos ? n : end;
            parsed.parameterNames.push_back(text.substr(i + 2, stop - i - 2));
            parsed.sql += '?';
            i = stop == n ? n : stop + 1;
        } else if (c == ':' && i + 1 < n && isNameChar(text[i + 1])) {
            // ":old_code," yields the name OLD_CODE and leaves i on the comma.
            size_t end = i + 1;
            while (end < n && isNameChar(text[end])) {
                ++end;
            }
            parsed.parameterNames.push_back(upperSqlName(text.substr(i + 1, end - i - 1)));
            parsed.sql += '?';
            i = end;
        } else {
            parsed.sql += c;
            ++i;
        }
    }
    return parsed;
}

}  // namespace db
