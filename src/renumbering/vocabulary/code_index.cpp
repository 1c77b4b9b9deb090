/*
 * Maps codes to numbers through an array of places sorted by code text, searched by halving. Codes
 * are added in any order, then finish() must run before find(), which throws otherwise; a later
 * add() asks for finish() again.
 */
#include "renumbering/vocabulary/code_index.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace renumbering {

void CodeIndex::add(std::string_view code, std::uint32_t value) {
    // Places are stored in 32 bits, which sets the limit.
    if (values_.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("more than 4 billion codes");
    }
    codes_.push_back(code);
    values_.push_back(value);
    sorted_ = false;
}

void CodeIndex::finish() {
    order_.resize(values_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) {
        order_[i] = static_cast<std::uint32_t>(i);
    }
    // Stable: of equal codes the one added first stays first, where find() takes it.
    std::stable_sort(order_.begin(), order_.end(), [this](std::uint32_t a, std::uint32_t b) {
        return codes_.view(a) < codes_.view(b);
    });
    sorted_ = true;
}

void CodeIndex::reserve(std::size_t codes) {
    codes_.reserve(codes);
    values_.reserve(codes);
}

std::optional<std::uint32_t> CodeIndex::find(std::string_view code) const {
    if (!sorted_) {
        throw std::logic_error("codes looked up before they were sorted");
    }
    // Finds the first place not below the code. After adding "12", "7", "12" with 0, 1, 2, the
    // order is 0, 2, 1, and "12" gives 0.
    const auto at = std::lower_bound(order_.begin(), order_.end(), code,
                                     [this](std::uint32_t place, std::string_view wanted) {
                                         return codes_.view(place) < wanted;
                                     });
    if (at == order_.end() || codes_.view(*at) != code) {
        return std::nullopt;
    }
    return values_[*at];
}

}  // namespace renumbering
