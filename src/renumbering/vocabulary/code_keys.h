#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "renumbering/vocabulary/packed_texts.h"

namespace renumbering {

// The record keys of one appointment table's rows by the code they hold, compact: the
// codes sorted and laid end to end in one buffer, their rows' keys laid end to end in
// another in the same order, and an offset into each per code. A few bytes a code
// beside its keys, where a hash table of two texts a code costs some hundred. Built
// once, then only read; views into it stay valid while it lives, also when moved.
// A counted table keeps only how many rows hold each code, as the engine can give
// them without handing out every row, and no keys.
class CodeKeys {
public:
    class Builder;
    class OrderedBuilder;

    CodeKeys() = default;
    // Codes and their keys, keyLength bytes each, in any order; a code given twice
    // gets both lists, in turn.
    CodeKeys(std::size_t keyLength,
             std::initializer_list<std::pair<std::string_view, std::string_view>> codes);

    // Number of codes.
    std::size_t size() const { return codeEnds_.size(); }
    bool empty() const { return codeEnds_.empty(); }
    // The code's position; size() for a code that no row holds.
    std::size_t find(std::string_view code) const;
    std::string_view code(std::size_t at) const;
    // The record keys of the code's rows; none for a counted table.
    std::string_view keys(std::size_t at) const;
    // How many rows hold the code.
    std::size_t rows(std::size_t at) const;
    // Whether only counts are kept.
    bool counted() const { return !rowEnds_.empty(); }

    // Each code with its keys, in code order, as (code, keys).
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::pair<std::string_view, std::string_view>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        const_iterator() = default;
        const_iterator(const CodeKeys* keys, std::size_t at) : keys_(keys), at_(at) {}
        value_type operator*() const { return {keys_->code(at_), keys_->keys(at_)}; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++at_;
            return was;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

    private:
        const CodeKeys* keys_ = nullptr;
        std::size_t at_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // The same codes with the same keys and rows.
    bool operator==(const CodeKeys& other) const;

private:
    std::size_t keyLength_ = 0;
    // End of each code's text in codes_, and of its keys in keys_, in bytes.
    std::vector<char> codes_;
    std::vector<std::uint32_t> codeEnds_;
    std::vector<char> keys_;
    std::vector<std::uint32_t> keyEnds_;
    // A counted table's: the end of each code's rows, counting them; else empty.
    std::vector<std::uint64_t> rowEnds_;
};

// Lays out codes that come in code order, each once with all its keys, straight where
// they stay: no table of the codes meanwhile.
class CodeKeys::OrderedBuilder {
public:
    explicit OrderedBuilder(std::size_t keyLength);

    // The next code, after every code added before; keys: keyLength bytes each.
    void add(std::string_view code, std::string_view keys);
    CodeKeys finish();

private:
    CodeKeys built_;
};

// Gathers a table's keys as its rows come, codes in any order, then lays them out
// once, in place: four bytes a row meanwhile besides its key.
class CodeKeys::Builder {
public:
    explicit Builder(std::size_t keyLength) : keyLength_(keyLength) {}

    // Keys of rows holding the code, keyLength bytes each (none for a key length of 0).
    void add(std::string_view code, std::string_view keys);
    // A code that `rows` rows hold: the table becomes a counted one.
    void addCounted(std::string_view code, std::uint64_t rows);
    CodeKeys finish();

private:
    std::uint32_t indexOf(std::string_view code);

    CodeKeys finishCounted();

    std::size_t keyLength_;
    bool counted_ = false;
    // A counted table's groups as they came, packed (their codes end to end, a count
    // each): the server gives them once each, nearly in code order, so they are
    // sorted and merged at the end without a hash table, and a million of them cost
    // some MB, not the tens that a text object per code would.
    PackedTexts groupCodes_;
    std::vector<std::uint64_t> groupRows_;
    std::unordered_map<std::string, std::uint32_t> index_;
    // Each key gathered, end to end, and the index of its code.
    std::vector<char> pending_;
    std::vector<std::uint32_t> codeOfKey_;
};

}  // namespace renumbering
