/*
 * Stores a run's patients as parallel columns of packed texts plus a byte of NULL flags, and
 * rebuilds a JournalPatient whenever one is asked for. The columns live in a heap block owned by
 * the list; a View holds a bare pointer to that block, so it survives a move of the list but not
 * its destruction or an assignment to it. A moved-from list has no block: it counts as empty, and
 * push_back and reserve give it a new one.
 */
#include "renumbering/records/journal_patients.h"

#include <stdexcept>

namespace renumbering {

namespace {

// Bits of one flag byte, so both can be set: 3 means that neither code has a value.
constexpr std::uint8_t kOriginalNull = 1;
constexpr std::uint8_t kNewNull = 2;

}  // namespace

// Place i in each of the four columns belongs to the same patient, so they must always grow
// together.
struct JournalPatients::Columns {
    // An undo's old codes are the conversion's counter; a conversion's new ones are
    // its own.
    Columns() : originals(PackedTexts::Kind::Counting), newCodes(PackedTexts::Kind::Counting) {}

    PackedTexts ids;
    PackedTexts originals;
    PackedTexts newCodes;
    // Tells a NULL code from an empty one, since both are kept as ""; its length is also the
    // number of patients.
    std::vector<std::uint8_t> nulls;

    JournalPatient patient(std::size_t i) const {
        JournalPatient patient;
        patient.id = ids.view(i);
        patient.originalNull = (nulls[i] & kOriginalNull) != 0;
        patient.original = originals.at(i);
        patient.newNull = (nulls[i] & kNewNull) != 0;
        patient.newCode = newCodes.at(i);
        return patient;
    }
};

JournalPatients::JournalPatients() : columns_(std::make_unique<Columns>()) {}

JournalPatients::JournalPatients(std::initializer_list<JournalPatient> patients)
    : JournalPatients() {
    reserve(patients.size());
    for (const JournalPatient& patient : patients) {
        push_back(patient);
    }
}

JournalPatients::JournalPatients(const JournalPatients& other)
    : columns_(std::make_unique<Columns>(other.columns_ ? *other.columns_ : Columns())) {}

JournalPatients& JournalPatients::operator=(const JournalPatients& other) {
    if (this != &other) {
        // The copy is complete before the old block is released, so if copying throws, the list
        // keeps its patients. Views of the old block end here.
        columns_ = std::make_unique<Columns>(other.columns_ ? *other.columns_ : Columns());
    }
    return *this;
}

// Defaulted here and not in the header, because destroying the block needs the full definition of
// Columns. A move passes on the pointer and leaves the source without a block.
JournalPatients::JournalPatients(JournalPatients&& other) noexcept = default;
JournalPatients& JournalPatients::operator=(JournalPatients&& other) noexcept = default;
JournalPatients::~JournalPatients() = default;

void JournalPatients::push_back(const JournalPatient& patient) {
    if (!columns_) {
        columns_ = std::make_unique<Columns>();
    }
    Columns& c = *columns_;
    c.ids.push_back(patient.id);
    // A NULL code is kept as "", as the journal's text reads it back.
    c.originals.push_back(patient.originalNull ? std::string_view() : patient.original);
    c.newCodes.push_back(patient.newNull ? std::string_view() : patient.newCode);
    // A NULL old code with a new code present gives 1; an old code with a NULL new one gives 2.
    c.nulls.push_back(static_cast<std::uint8_t>((patient.originalNull ? kOriginalNull : 0) |
                                                (patient.newNull ? kNewNull : 0)));
}

void JournalPatients::reserve(std::size_t patients) {
    if (!columns_) {
        columns_ = std::make_unique<Columns>();
    }
    columns_->ids.reserve(patients);
    columns_->originals.reserve(patients);
    columns_->newCodes.reserve(patients);
    columns_->nulls.reserve(patients);
}

std::size_t JournalPatients::size() const {
    return columns_ ? columns_->nulls.size() : 0;
}

// Unchecked: i must be below size(), which also rules out a moved-from list, whose pointer is
// null.
JournalPatient JournalPatients::operator[](std::size_t i) const {
    return columns_->patient(i);
}

JournalPatient JournalPatients::at(std::size_t i) const {
    // size() is 0 without a block, so a moved-from list throws here before the pointer is used.
    if (i >= size()) {
        throw std::out_of_range("patient past the last");
    }
    return columns_->patient(i);
}

std::string JournalPatients::id(std::size_t i) const {
    return std::string(columns_->ids.view(i));
}

void JournalPatients::clear() {
    // In place: a View of the list stays good.
    if (columns_) {
        *columns_ = Columns();
    }
}

// A View taken of a moved-from list is empty and stays so, even if the list is filled again later.
JournalPatients::View JournalPatients::view() const {
    return View(columns_.get());
}

std::size_t JournalPatients::View::size() const {
    return columns_ != nullptr ? columns_->nulls.size() : 0;
}

JournalPatient JournalPatients::View::operator[](std::size_t i) const {
    return columns_->patient(i);
}

// Refers to text that the caller does not own; copy it to keep it beyond the list's next change.
// The list's own id() returns such a copy.
std::string_view JournalPatients::View::id(std::size_t i) const {
    return columns_->ids.view(i);
}

}  // namespace renumbering
