/*
 * Gives each patient's present code from one of two sources behind the same calls: texts packed by
 * add(), or a view of a journal's patients. A place counts in the source's own order, and lookups
 * by id go through byId_, an index of places sorted by id, so the texts never move. Added codes
 * need finish() before a lookup, and again after a further add(); a journal's index is built at
 * its first lookup. at() needs no sorting.
 */
#include "renumbering/planning/current_codes.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace renumbering {

CurrentCodes CurrentCodes::ofJournal(JournalPatients::View patients) {
    CurrentCodes codes;
    codes.fromJournal_ = true;
    codes.journal_ = patients;
    codes.sorted_ = false;
    return codes;
}

void CurrentCodes::add(std::string_view id, bool isNull, std::string_view code) {
    if (fromJournal_) {
        throw std::logic_error("a code added to a journal's");
    }
    // byId_ holds places as 32-bit numbers: a larger place would wrap in sortById() and point at
    // another patient.
    if (nulls_.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("more than 4 billion patients");
    }
    ids_.push_back(id);
    // A null still takes an empty text, so that one place fits all three lists; nulls_ tells it
    // from a code that is "".
    codes_.push_back(isNull ? std::string_view() : code);
    nulls_.push_back(isNull);
    sorted_ = false;
}

void CurrentCodes::finish() {
    sortById();
}

void CurrentCodes::sortById() const {
    byId_.resize(size());
    for (std::size_t i = 0; i < byId_.size(); ++i) {
        byId_[i] = static_cast<std::uint32_t>(i);
    }
    // Stable: of equal ids the one added last stays last, where find() takes it.
    std::stable_sort(byId_.begin(), byId_.end(),
                     [this](std::uint32_t a, std::uint32_t b) { return idAt(a) < idAt(b); });
    sorted_ = true;
}

std::string_view CurrentCodes::idAt(std::size_t place) const {
    return fromJournal_ ? journal_.id(place) : ids_.view(place);
}

void CurrentCodes::reserve(std::size_t patients) {
    if (fromJournal_) {
        return;
    }
    ids_.reserve(patients);
    codes_.reserve(patients);
    nulls_.reserve(patients);
}

std::optional<CurrentCode> CurrentCodes::find(std::string_view id) const {
    const std::optional<std::size_t> place = placeOf(id);
    if (!place) {
        return std::nullopt;
    }
    return at(*place).second;
}

std::optional<std::size_t> CurrentCodes::placeOf(std::string_view id) const {
    if (!sorted_) {
        if (!fromJournal_) {
            throw std::logic_error("the current codes looked up before they were sorted");
        }
        sortById();
    }
    // Finds the first id greater than the one sought, so the entry before it is the last of its
    // equals. With "A", "B", "B" at places 0, 1, 2, looking up "B" stops at the end and gives
    // place 2.
    const auto after =
        std::upper_bound(byId_.begin(), byId_.end(), id,
                         [this](std::string_view a, std::uint32_t b) { return a < idAt(b); });
    if (after == byId_.begin() || idAt(*(after - 1)) != id) {
        return std::nullopt;
    }
    return *(after - 1);
}

CurrentCodes::Entry CurrentCodes::at(std::size_t place) const {
    if (fromJournal_) {
        const JournalPatient patient = journal_[place];
        return {journal_.id(place), {patient.originalNull, patient.original}};
    }
    return {ids_.view(place), {nulls_[place], std::string(codes_.view(place))}};
}

}  // namespace renumbering
