// libFuzzer target for the INI reader: any text must read without a crash and within
// the two buffer limits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "renumbering/settings/ini_reader.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void readSection(const renumbering::IniReader& reader, const std::string& section) {
    using renumbering::IniReader;
    const std::vector<std::string> names = reader.entryNames(section);
    const std::vector<std::string> values = reader.sectionValues(section);
    check(values.size() == names.size());
    std::size_t used = 1;  // the list's final zero
    for (std::size_t i = 0; i < names.size(); ++i) {
        check(!names[i].empty());
        used += names[i].size() + 1;
        check(values[i].compare(0, names[i].size() + 1, names[i] + "=") == 0);
        check(values[i].size() - names[i].size() - 1 < IniReader::kValueBufferSize);
        // Each lookup reads the text again: cross-check a few names only.
        if (i < 8 || i + 1 == names.size()) {
            check(values[i] == names[i] + "=" + reader.value(section, names[i], ""));
        }
    }
    check(used <= IniReader::kNamesBufferSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // The first header's name, so that sections other than the usual one get read too.
    std::string firstSection;
    const std::size_t open = text.find('[');
    if (open != std::string::npos) {
        firstSection = text.substr(open + 1, text.find(']', open) - open - 1);
    }
    const renumbering::IniReader reader = renumbering::IniReader::fromText(std::move(text));
    readSection(reader, "Agenda");
    readSection(reader, "");
    readSection(reader, firstSection);
    return 0;
}
