#include "renumbering/settings/ini_reader.h"

#include "renumbering/settings/ini_text_encoding.h"

#include <fstream>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <utility>

// The reading rules, where the profile-string functions leave a choice:
// - A text that starts with a byte-order mark is read in the encoding it names and
//   taken as Windows-1252 bytes (see ini_text_encoding.h); the mark is no part of
//   the first line.
// - Lines end with LF, CR LF or CR. A line whose first non-blank character is '['
//   starts a section named by the text up to the next ']', blanks around it
//   dropped; what follows ']' is ignored. A line that starts with '[' and has no
//   ']' is neither a header nor an entry: the section around it goes on.
// - A section runs to the next header line. When a name is used for several
//   sections, only the first of them is read, as the Windows lookup stops at the
//   first match.
// - Lines before the first header, blank lines and lines whose first non-blank
//   character is ';' (comments) are skipped.
// - "name = value": the name is the text before the first '=', the value the text
//   after it, both without blanks around them; a value enclosed in one matching
//   pair of quotes ("..." or '...') loses that pair. A line without '=' is no
//   entry. A line with nothing before '=' has no name and is skipped: in the
//   zero-separated names list an empty name would read as the list's end, and
//   every entry after it would be lost.
// - Names compare without regard to ASCII letter case. A repeated name is listed
//   at each of its lines, and every lookup of it returns the value of its first.
// - The results are what a caller reads out of the fixed-size buffers, so a zero
//   byte in the text ends a value and splits a name in two.

namespace renumbering {

namespace {

struct Entry {
    std::string_view name;
    std::string_view value;
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string asciiLowered(std::string_view s) {
    std::string result(s);
    for (char& c : result) {
        c = asciiLower(c);
    }
    return result;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// Calls onLine for each line of the text, without its line end.
template <typename OnLine>
void forEachLine(std::string_view text, OnLine onLine) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            onLine(text.substr(start));
            return;
        }
        onLine(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') {
            ++start;
        }
    }
}

std::string_view unquoted(std::string_view value) {
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == '"' || value.front() == '\'')) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The entries of the first section of that name, in line order, repeats included.
std::vector<Entry> sectionEntries(std::string_view text, std::string_view section) {
    enum class State { before, inside, after };
    State state = State::before;
    std::vector<Entry> entries;
    forEachLine(text, [&](std::string_view rawLine) {
        if (state == State::after) {
            return;
        }
        const std::string_view line = trimmed(rawLine);
        if (line.empty() || line.front() == ';') {
            return;
        }
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos) {
                return;
            }
            if (state == State::inside) {
                state = State::after;
                return;
            }
            if (sameName(trimmed(line.substr(1, close - 1)), section)) {
                state = State::inside;
            }
            return;
        }
        if (state != State::inside) {
            return;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            return;
        }
        const Entry entry{trimmed(line.substr(0, equals)),
                          unquoted(trimmed(line.substr(equals + 1)))};
        if (!entry.name.empty()) {
            entries.push_back(entry);
        }
    });
    return entries;
}

// The names as a caller splits them out of the names buffer. Each entry's name is
// copied followed by a zero, a repeated name again at each of its entries. When that list and the
// final zero need more than the buffer, the list is cut after kNamesBufferSize - 2 characters and
// closed with two zeros, so the name the cut falls into is kept shortened (or dropped, when the cut
// falls right after a name's zero) and the names after it are lost. The caller takes
// zero-terminated strings up to the first empty one.
std::vector<std::string> namesInBuffer(const std::vector<Entry>& entries) {
    std::string buffer;
    for (const Entry& entry : entries) {
        buffer.append(entry.name);
        buffer.push_back('\0');
        if (buffer.size() + 1 > IniReader::kNamesBufferSize) {
            break;
        }
    }
    if (buffer.size() + 1 > IniReader::kNamesBufferSize) {
        buffer.resize(IniReader::kNamesBufferSize - 2);
        buffer.push_back('\0');
    }
    buffer.push_back('\0');

    std::vector<std::string> names;
    std::size_t start = 0;
    while (buffer[start] != '\0') {
        const std::size_t end = buffer.find('\0', start);
        names.emplace_back(buffer, start, end - start);
        start = end + 1;
    }
    return names;
}

// What a caller reads out of the value buffer.
std::string inValueBuffer(std::string_view value) {
    value = value.substr(0, value.find('\0'));
    return std::string(value.substr(0, IniReader::kValueBufferSize - 1));
}

}  // namespace

IniReader::IniReader(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return;
    }
    std::string text(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
    if (!in.bad()) {
        text_ = settingsTextAsAnsi(std::move(text));
    }
}

IniReader IniReader::fromText(std::string text) {
    IniReader reader;
    reader.text_ = settingsTextAsAnsi(std::move(text));
    return reader;
}

std::vector<std::string> IniReader::entryNames(const std::string& section) const {
    return namesInBuffer(sectionEntries(text_, section));
}

std::string IniReader::value(const std::string& section, const std::string& name,
                             const std::string& defaultValue) const {
    for (const Entry& entry : sectionEntries(text_, section)) {
        if (sameName(entry.name, name)) {
            return inValueBuffer(entry.value);
        }
    }
    return inValueBuffer(defaultValue);
}

std::vector<std::string> IniReader::sectionValues(const std::string& section) const {
    const std::vector<Entry> entries = sectionEntries(text_, section);
    // First occurrence of each name, for the lookups below.
    std::unordered_map<std::string, std::string_view> values;
    for (const Entry& entry : entries) {
        values.try_emplace(asciiLowered(entry.name), entry.value);
    }
    std::vector<std::string> result;
    for (const std::string& name : namesInBuffer(entries)) {
        const auto found = values.find(asciiLowered(name));
        result.push_back(name + "=" +
                         (found == values.end() ? std::string() : inValueBuffer(found->second)));
    }
    return result;
}

}  // namespace renumbering
