#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace renumbering {

// Many short texts laid end to end in one buffer, each found by where it ends: a few
// bytes a text beyond its own, where a std::string each costs 32 and a heap block
// for any longer than 15. A run of a large practice keeps several per patient.
//
// Made counting, it holds nothing while its texts are "1", "2", "3"... in order (a
// conversion's new codes), and lays them out only once one differs.
class PackedTexts {
public:
    enum class Kind { Plain, Counting };
    explicit PackedTexts(Kind kind = Kind::Plain)
        : kind_(kind), counting_(kind == Kind::Counting) {}

    void push_back(std::string_view text);
    std::size_t size() const { return counting_ ? counted_ : ends_.size(); }
    bool empty() const { return size() == 0; }
    // Also for a counting one that still holds nothing: the text is made.
    std::string at(std::size_t i) const;
    // For a text laid out only; a counting one gives its texts through at().
    std::string_view view(std::size_t i) const;
    bool laidOut() const { return !counting_; }
    void reserve(std::size_t texts);
    void clear();

private:
    // The counted texts laid out, before the first that differs.
    void layOut();

    Kind kind_ = Kind::Plain;
    bool counting_ = false;
    std::size_t counted_ = 0;
    std::string bytes_;
    // Where each text ends in bytes_: 4 bytes a text, for up to 4 GiB of texts.
    std::vector<std::uint32_t> ends_;
};

}  // namespace renumbering
