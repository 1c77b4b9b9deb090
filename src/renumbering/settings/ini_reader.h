#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace renumbering {

// Reads an INI file the way the Windows profile-string functions do: section and
// entry names compared without regard to ASCII letter case, blanks around names
// and values dropped, a value's enclosing quotes removed. A text that starts with a
// UTF-16 or UTF-8 byte-order mark is read as Windows-1252 text converted from it.
class IniReader {
public:
    // The two buffer sizes of the profile-string calls, terminating zeros included.
    static constexpr std::size_t kNamesBufferSize = 16384;
    static constexpr std::size_t kValueBufferSize = 2048;

    // Reads the whole file; a file that cannot be read reads as empty.
    explicit IniReader(const std::filesystem::path& file);
    static IniReader fromText(std::string text);

    // The entry names of a section in the order of their lines, a repeated name at
    // each of its lines, as they fit into the names buffer: a name that does not fit whole is cut
    // short and the names after it are lost.
    std::vector<std::string> entryNames(const std::string& section) const;
    // The value of the first entry of that name, cut to kValueBufferSize - 1
    // characters; the default when there is none.
    std::string value(const std::string& section, const std::string& name,
                      const std::string& defaultValue = {}) const;
    // For each entry name, "name=value" with the value of the name's first entry:
    // the INI reader's section read.
    std::vector<std::string> sectionValues(const std::string& section) const;

private:
    IniReader() = default;
    std::string text_;
};

}  // namespace renumbering
