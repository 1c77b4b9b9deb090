#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace renumbering {

// Pieces of the operator's messages.

inline std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The first `shown` items, then how many more there are.
inline std::string joined(const std::vector<std::string>& items, std::size_t shown = 5) {
    std::string text;
    for (std::size_t i = 0; i < items.size() && i < shown; ++i) {
        text += (i == 0 ? "" : ", ") + items[i];
    }
    if (items.size() > shown) {
        text += " e altri " + std::to_string(items.size() - shown);
    }
    return text;
}

}  // namespace renumbering
