#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "renumbering/vocabulary/packed_texts.h"
#include "renumbering/vocabulary/place_iterator.h"

namespace renumbering {

// One patient of a run, in run order: its place is its new code.
struct JournalPatient {
    std::string id;  // CODICE_CLIENTE as text
    bool originalNull = false;
    std::string original;  // the old code; "" when BADGE was NULL
    std::string newCode;
    // An undo gives a patient back a NULL code; a conversion never does.
    bool newNull = false;
};

// A run's patients, packed: their texts end to end, and a conversion's new codes (its
// counter) and an undo's old ones not kept at all. A patient costs a few bytes beyond
// its two texts, where a JournalPatient costs over a hundred. Each is handed out as a
// JournalPatient made afresh.
class JournalPatients {
    struct Columns;

public:
    JournalPatients();
    JournalPatients(std::initializer_list<JournalPatient> patients);
    JournalPatients(const JournalPatients& other);
    JournalPatients& operator=(const JournalPatients& other);
    JournalPatients(JournalPatients&& other) noexcept;
    JournalPatients& operator=(JournalPatients&& other) noexcept;
    ~JournalPatients();

    void push_back(const JournalPatient& patient);
    void reserve(std::size_t patients);
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // The patient at that place in run order; at() checks the place.
    JournalPatient operator[](std::size_t i) const;
    JournalPatient at(std::size_t i) const;
    // Its CODICE_CLIENTE alone.
    std::string id(std::size_t i) const;
    void clear();

    // The patients as they are while the list lives, moved or not (but not assigned
    // to): the run's steps read them through it.
    class View {
    public:
        View() = default;
        std::size_t size() const;
        JournalPatient operator[](std::size_t i) const;
        std::string_view id(std::size_t i) const;

    private:
        friend class JournalPatients;
        explicit View(const Columns* columns) : columns_(columns) {}
        const Columns* columns_ = nullptr;
    };
    View view() const;

    using const_iterator = PlaceIterator<JournalPatients, JournalPatient>;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    // Kept apart, so that a View stays good when the list is moved.
    std::unique_ptr<Columns> columns_;
};

}  // namespace renumbering
