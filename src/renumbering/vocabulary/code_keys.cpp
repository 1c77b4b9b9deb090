/*
 * Keeps the record keys of an appointment table grouped by code in a few flat arrays: the codes
 * end to end in ascending order, their keys in the same order, and for each code the offset where
 * its part ends. A counted table holds running row totals instead of keys. Builder takes codes in
 * any order and sorts them at the end, while OrderedBuilder appends them directly and insists on
 * ascending order. Lookups depend on that order, as find() halves the range.
 */
#include "renumbering/vocabulary/code_keys.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace renumbering {

namespace {

// Offsets are four bytes: a table's keys or codes beyond 4 GiB would not fit.
std::uint32_t offset(std::size_t bytes) {
    if (bytes > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("too many appointment rows for one table");
    }
    return static_cast<std::uint32_t>(bytes);
}

}  // namespace

CodeKeys::CodeKeys(std::size_t keyLength,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> codes) {
    Builder builder(keyLength);
    for (const auto& [code, keys] : codes) {
        builder.add(code, keys);
    }
    *this = builder.finish();
}

// Returns size() for a code that is not there, so callers compare with that before using the
// place.
std::size_t CodeKeys::find(std::string_view code) const {
    std::size_t low = 0;
    std::size_t high = size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (this->code(middle) < code) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low < size() && this->code(low) == code ? low : size();
}

// A code begins where the one before it ends: "12" and "5" are stored as "125" with ends 2 and 3,
// so code 1 is the one byte from 2. The view points into this object.
std::string_view CodeKeys::code(std::size_t at) const {
    const std::size_t start = at == 0 ? 0 : codeEnds_[at - 1];
    return {codes_.data() + start, codeEnds_[at] - start};
}

std::string_view CodeKeys::keys(std::size_t at) const {
    if (counted()) {
        return {};
    }
    const std::size_t start = at == 0 ? 0 : keyEnds_[at - 1];
    return {keys_.data() + start, keyEnds_[at] - start};
}

// With running totals 4 and 9, code 1 has 5 rows. Otherwise the rows follow from the keys' bytes,
// and a key length of 0 gives 0 rather than a division by zero.
std::size_t CodeKeys::rows(std::size_t at) const {
    if (counted()) {
        return static_cast<std::size_t>(rowEnds_[at] - (at == 0 ? 0 : rowEnds_[at - 1]));
    }
    return keyLength_ == 0 ? 0 : keys(at).size() / keyLength_;
}

bool CodeKeys::operator==(const CodeKeys& other) const {
    if (size() != other.size() || counted() != other.counted()) {
        return false;
    }
    for (std::size_t at = 0; at < size(); ++at) {
        // For counted tables keys() is empty on both sides, so there the comparison of rows tells
        // them apart.
        if (code(at) != other.code(at) || keys(at) != other.keys(at) ||
            rows(at) != other.rows(at)) {
            return false;
        }
    }
    return true;
}

CodeKeys::OrderedBuilder::OrderedBuilder(std::size_t keyLength) {
    built_.keyLength_ = keyLength;
}

void CodeKeys::OrderedBuilder::add(std::string_view code, std::string_view keys) {
    // Strictly ascending, so an equal code is refused too: find() needs the order, and one code
    // must not have two places.
    if (!built_.empty() && code <= built_.code(built_.size() - 1)) {
        throw std::logic_error("a code out of order");
    }
    if (built_.keyLength_ == 0 ? !keys.empty() : keys.size() % built_.keyLength_ != 0) {
        throw std::invalid_argument("record keys of another length");
    }
    built_.codes_.insert(built_.codes_.end(), code.begin(), code.end());
    built_.codeEnds_.push_back(offset(built_.codes_.size()));
    built_.keys_.insert(built_.keys_.end(), keys.begin(), keys.end());
    built_.keyEnds_.push_back(offset(built_.keys_.size()));
}

CodeKeys CodeKeys::OrderedBuilder::finish() {
    built_.codes_.shrink_to_fit();
    built_.codeEnds_.shrink_to_fit();
    built_.keys_.shrink_to_fit();
    built_.keyEnds_.shrink_to_fit();
    return std::move(built_);
}

// Numbers codes by first appearance: "7", "12", "7" give 0, 1, 0, since emplace leaves an existing
// entry as it is.
std::uint32_t CodeKeys::Builder::indexOf(std::string_view code) {
    if (index_.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("too many codes for one appointment table");
    }
    return index_.emplace(std::string(code), static_cast<std::uint32_t>(index_.size()))
        .first->second;
}

// A code may come several times, and one without keys is still recorded. pending_ and codeOfKey_
// run in parallel: 16 bytes of keys of length 8 add two entries with the code's number.
void CodeKeys::Builder::add(std::string_view code, std::string_view keys) {
    if (counted_) {
        throw std::logic_error("keys added to a counted table");
    }
    const std::uint32_t index = indexOf(code);
    if (keyLength_ == 0) {
        return;
    }
    if (keys.size() % keyLength_ != 0) {
        throw std::invalid_argument("record keys of another length");
    }
    pending_.insert(pending_.end(), keys.begin(), keys.end());
    codeOfKey_.insert(codeOfKey_.end(), keys.size() / keyLength_, index);
}

void CodeKeys::Builder::addCounted(std::string_view code, std::uint64_t rows) {
    // A builder takes either keys or counts, and each way of adding refuses once the other has
    // been used.
    if (!index_.empty()) {
        throw std::logic_error("a count added to a table of keys");
    }
    counted_ = true;
    groupCodes_.push_back(code);
    groupRows_.push_back(rows);
}

CodeKeys CodeKeys::Builder::finishCounted() {
    const auto codeOf = [this](std::uint32_t g) { return groupCodes_.view(g); };
    std::vector<std::uint32_t> order(groupRows_.size());
    std::iota(order.begin(), order.end(), 0U);
    // The groups of one code are summed: their order among themselves does not
    // matter.
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return codeOf(a) < codeOf(b); });
    CodeKeys built;
    built.keyLength_ = keyLength_;
    std::uint64_t rowsSoFar = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::uint32_t g = order[i];
        const std::string_view code = codeOf(g);
        rowsSoFar += groupRows_[g];
        // One code of several groups ("7" and "7 "): their rows.
        if (i > 0 && code == codeOf(order[i - 1])) {
            // Equal codes are neighbours after the sort, so the last total is theirs. Groups of 3
            // and 4 rows for "7" and 2 for "9" give the totals 7 and 9.
            built.rowEnds_.back() = rowsSoFar;
            continue;
        }
        built.codes_.insert(built.codes_.end(), code.begin(), code.end());
        built.codeEnds_.push_back(offset(built.codes_.size()));
        built.rowEnds_.push_back(rowsSoFar);
    }
    // Only now, because the codes compared and copied in the loop are views into groupCodes_.
    groupCodes_.clear();
    std::vector<std::uint64_t>().swap(groupRows_);
    built.codes_.shrink_to_fit();
    built.codeEnds_.shrink_to_fit();
    built.rowEnds_.shrink_to_fit();
    return built;
}

CodeKeys CodeKeys::Builder::finish() {
    if (counted_) {
        return finishCounted();
    }
    CodeKeys built;
    built.keyLength_ = keyLength_;
    std::vector<const std::string*> byCode(index_.size());
    for (const auto& [code, index] : index_) {
        // These pointers lead into index_, which therefore stays filled until the codes have been
        // sorted and copied.
        byCode[index] = &code;
    }
    std::vector<std::uint32_t> order(byCode.size());
    std::iota(order.begin(), order.end(), 0U);
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return *byCode[a] < *byCode[b]; });
    // Where each code's keys begin.
    std::vector<std::size_t> keysOfCode(order.size(), 0);
    for (const std::uint32_t index : codeOfKey_) {
        keysOfCode[index] += keyLength_;
    }
    std::vector<std::size_t> start(order.size());
    std::size_t codeBytes = 0;
    std::size_t keyBytes = 0;
    built.codeEnds_.reserve(order.size());
    built.keyEnds_.reserve(order.size());
    // Running sums in sorted order give both the ends and each code's first byte. offset() throws
    // for a table that is too large here, before any key has been moved.
    for (const std::uint32_t index : order) {
        start[index] = keyBytes;
        codeBytes += byCode[index]->size();
        keyBytes += keysOfCode[index];
        built.codeEnds_.push_back(offset(codeBytes));
        built.keyEnds_.push_back(offset(keyBytes));
    }
    built.codes_.reserve(codeBytes);
    for (const std::uint32_t index : order) {
        built.codes_.insert(built.codes_.end(), byCode[index]->begin(), byCode[index]->end());
    }
    // The keys go to their code's place, each code's in the order they came: moved
    // within the buffer they came in, so that the table's keys are never held twice.
    // Each key's code gives way to its place, counted in keys.
    for (std::uint32_t& slot : codeOfKey_) {
        // With key length 8 and keys for "7", "12", "7", the codes start at 8 for "7" and 0 for
        // "12", so the slots 0, 1, 0 become the places 1, 0, 2.
        std::size_t& at = start[slot];
        slot = static_cast<std::uint32_t>(at / std::max<std::size_t>(keyLength_, 1));
        at += keyLength_;
    }
    for (std::size_t k = 0; k < codeOfKey_.size(); ++k) {
        // Each swap brings one key to its final place along with its number, so the loop ends
        // after fewer swaps than there are keys. Places 1, 0, 2 need one swap.
        while (codeOfKey_[k] != k) {
            const std::size_t place = codeOfKey_[k];
            std::swap_ranges(pending_.begin() + static_cast<std::ptrdiff_t>(k * keyLength_),
                             pending_.begin() + static_cast<std::ptrdiff_t>((k + 1) * keyLength_),
                             pending_.begin() + static_cast<std::ptrdiff_t>(place * keyLength_));
            std::swap(codeOfKey_[k], codeOfKey_[place]);
        }
    }
    // Swapped with an empty vector to give the memory back, which clear() would not do, before
    // shrink_to_fit may copy the keys.
    std::vector<std::uint32_t>().swap(codeOfKey_);
    built.keys_ = std::move(pending_);
    built.keys_.shrink_to_fit();
    pending_ = {};
    index_.clear();
    return built;
}

}  // namespace renumbering
