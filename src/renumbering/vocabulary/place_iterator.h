#pragma once

#include <cstddef>
#include <iterator>

namespace renumbering {

// An input iterator over a packed list, which makes each element afresh from its
// place: *it is list[place], a value, not a reference into the list.
template <typename List, typename Value>
class PlaceIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Value;

    PlaceIterator() = default;
    PlaceIterator(const List* list, std::size_t place) : list_(list), place_(place) {}

    Value operator*() const { return (*list_)[place_]; }
    PlaceIterator& operator++() {
        ++place_;
        return *this;
    }
    PlaceIterator operator++(int) {
        const PlaceIterator before = *this;
        ++place_;
        return before;
    }
    bool operator==(const PlaceIterator& other) const { return place_ == other.place_; }

private:
    const List* list_ = nullptr;
    std::size_t place_ = 0;
};

}  // namespace renumbering
