#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "renumbering/vocabulary/packed_texts.h"

namespace renumbering {

// Codes, each with a number (a patient's place in run order), sorted for lookup: a
// dozen bytes a code beyond its text, where a hash map of texts costs five times
// that. Looked up for every row of an appointment table, a few comparisons a row.
class CodeIndex {
public:
    void add(std::string_view code, std::uint32_t value);
    // After the last add: sorts them for find().
    void finish();
    void reserve(std::size_t codes);

    // The number of the code added first of those equal to it; nothing for a code not
    // added.
    std::optional<std::uint32_t> find(std::string_view code) const;
    bool contains(std::string_view code) const { return find(code).has_value(); }
    std::size_t size() const { return values_.size(); }

private:
    PackedTexts codes_;
    std::vector<std::uint32_t> values_;
    // The codes' places, sorted by code.
    std::vector<std::uint32_t> order_;
    bool sorted_ = true;
};

}  // namespace renumbering
