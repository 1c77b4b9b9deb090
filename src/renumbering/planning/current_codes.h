#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "renumbering/records/journal_patients.h"
#include "renumbering/vocabulary/packed_texts.h"
#include "renumbering/vocabulary/place_iterator.h"

namespace renumbering {

// A patient's code as the database holds it now (trailing blanks dropped, as SQL
// compares texts).
struct CurrentCode {
    bool isNull = false;
    std::string code;
};

// The register's codes by CODICE_CLIENTE, packed: both texts end to end and the
// patients sorted by CODICE_CLIENTE, a few bytes a patient beyond its texts, where a
// hash map of texts costs over a hundred.
class CurrentCodes {
public:
    // A fresh run's codes now are those its journal's patients had when it began, read
    // by the same select: they are looked at there, not kept twice. The list must
    // outlive them.
    static CurrentCodes ofJournal(JournalPatients::View patients);

    void add(std::string_view id, bool isNull, std::string_view code);
    // After the last add: sorts them for find().
    void finish();
    void reserve(std::size_t patients);

    // The code of that patient; nothing for one not in the register. Of two with one
    // CODICE_CLIENTE (the table's key), the one added last.
    std::optional<CurrentCode> find(std::string_view id) const;
    std::size_t size() const { return fromJournal_ ? journal_.size() : nulls_.size(); }
    bool empty() const { return size() == 0; }

    // The patients in the order they were added, each with its code; a patient's
    // place in that order.
    using Entry = std::pair<std::string_view, CurrentCode>;
    Entry at(std::size_t place) const;
    Entry operator[](std::size_t place) const { return at(place); }
    std::optional<std::size_t> placeOf(std::string_view id) const;
    using const_iterator = PlaceIterator<CurrentCodes, Entry>;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    std::string_view idAt(std::size_t place) const;
    void sortById() const;

    bool fromJournal_ = false;
    JournalPatients::View journal_;
    PackedTexts ids_;
    PackedTexts codes_;
    std::vector<bool> nulls_;
    // The places of the patients, sorted by CODICE_CLIENTE; of a journal's, made when
    // first looked up (a fresh run never does).
    mutable std::vector<std::uint32_t> byId_;
    mutable bool sorted_ = true;
};

}  // namespace renumbering
