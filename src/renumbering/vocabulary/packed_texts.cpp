/*
 * Appends texts to one buffer and notes where each ends, or, in the counting state, only counts
 * them as long as each is the decimal number of its position. push_back leaves that state through
 * layOut at the first text that differs, and clear returns to it for a Kind::Counting object. at
 * works in both states, view only once texts are laid out.
 */
#include "renumbering/vocabulary/packed_texts.h"

#include <limits>
#include <stdexcept>

namespace renumbering {

void PackedTexts::push_back(std::string_view text) {
    if (counting_) {
        if (text == std::to_string(counted_ + 1)) {
            ++counted_;
            return;
        }
        // With "1" and "2" counted, a "5" first lays those two out, so it lands at index 2.
        layOut();
    }
    if (bytes_.size() + text.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("more than 4 GiB of texts");
    }
    bytes_ += text;
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
}

std::string PackedTexts::at(std::size_t i) const {
    if (i >= size()) {
        throw std::out_of_range("text past the last");
    }
    return counting_ ? std::to_string(i + 1) : std::string(view(i));
}

std::string_view PackedTexts::view(std::size_t i) const {
    if (counting_ || i >= ends_.size()) {
        throw std::out_of_range("text not laid out");
    }
    const std::uint32_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(begin, ends_[i] - begin);
}

void PackedTexts::reserve(std::size_t texts) {
    if (!counting_) {
        ends_.reserve(texts);
    }
}

void PackedTexts::clear() {
    counting_ = kind_ == Kind::Counting;
    counted_ = 0;
    // Swapping with an empty temporary gives the memory back; clear() may keep it.
    std::string().swap(bytes_);
    std::vector<std::uint32_t>().swap(ends_);
}

void PackedTexts::layOut() {
    counting_ = false;
    for (std::size_t i = 1; i <= counted_; ++i) {
        bytes_ += std::to_string(i);
        ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    }
    counted_ = 0;
}

}  // namespace renumbering
