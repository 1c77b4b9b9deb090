/*
 * Packs codes and their record keys into flat byte arrays, sorted by code, where an entry is found
 * by its end offset and that of the entry before. The Builder takes codes in whatever order they
 * arrive and numbers them by first arrival; finish() sorts them, lays out the bytes and hands over
 * the CodeKeys. A builder works in one of two modes that cannot be mixed: whole lists of keys
 * through add(), or one least key and a row count per code through addCounted(). Lookups then run
 * on the finished arrays by binary search.
 */
#include "renumbering/code_keys.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace renumbering {

namespace {

// Offsets are four bytes: a table's keys or codes beyond 4 GiB would not fit.
std::uint32_t offset(std::size_t bytes) {
    // The offsets are running totals, so the limit applies to the bytes of a whole array and not
    // to one code's share; a wrapped offset would make code() and keys() cut at the wrong place.
    if (bytes > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("too many appointment rows for one table");
    }
    return static_cast<std::uint32_t>(bytes);
}

}  // namespace

CodeKeys::CodeKeys(std::size_t keyLength,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> codes) {
    // Going through the Builder lets the list be unsorted and repeat a code: the keys of a
    // repeated code are joined in list order.
    Builder builder(keyLength);
    for (const auto& [code, keys] : codes) {
        builder.add(code, keys);
    }
    *this = builder.finish();
}

// Binary search for the first code not less than the one sought, which relies on the byte order
// that finish() sorted by. Returns size() when the code is absent, so callers must test for that
// before using the position.
std::size_t CodeKeys::find(std::string_view code) const {
    std::size_t low = 0;
    std::size_t high = size();
    // Codes before low are less than the one sought, and those from high on are not; the loop ends
    // when the two meet, at size() if every code is less.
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

// The view points into codes_ and lasts only as long as this object's array; at must be below
// size(). With codes "A" and "BC" the ends are 1 and 3, so position 1 gives the two bytes from 1.
std::string_view CodeKeys::code(std::size_t at) const {
    const std::size_t start = at == 0 ? 0 : codeEnds_[at - 1];
    return {codes_.data() + start, codeEnds_[at] - start};
}

std::string_view CodeKeys::keys(std::size_t at) const {
    const std::size_t start = at == 0 ? 0 : keyEnds_[at - 1];
    return {keys_.data() + start, keyEnds_[at] - start};
}

// In a counted table the keys say nothing of the number of rows, since one key stands for many;
// the count is the difference of two running totals. Otherwise it follows from the key bytes: 12
// bytes of 4-byte keys are 3 rows. A key length of 0 gives 0 and avoids the division.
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
    // The key length is not compared directly, but a difference shows in the row counts: the same
    // 8 bytes are 2 rows at length 4 and 1 row at length 8.
    for (std::size_t at = 0; at < size(); ++at) {
        if (code(at) != other.code(at) || keys(at) != other.keys(at) ||
            rows(at) != other.rows(at)) {
            return false;
        }
    }
    return true;
}

// Gives a code its number, new or known: "B", "A", "B" yields 0, 1, 0. The emplace leaves a known
// code's entry alone, and rowsOfCode_ must grow with index_ because its size is the next number.
std::uint32_t CodeKeys::Builder::indexOf(std::string_view code) {
    const auto [entry, added] =
        index_.emplace(std::string(code), static_cast<std::uint32_t>(rowsOfCode_.size()));
    if (added) {
        if (rowsOfCode_.size() >= std::numeric_limits<std::uint32_t>::max()) {
            throw std::length_error("too many codes for one appointment table");
        }
        rowsOfCode_.push_back(0);
    }
    return entry->second;
}

void CodeKeys::Builder::add(std::string_view code, std::string_view keys) {
    if (counted_) {
        throw std::logic_error("keys added to a counted table");
    }
    // The code is registered before its keys are looked at, so a code with no keys, or a table
    // with key length 0, still appears in the result.
    const std::uint32_t index = indexOf(code);
    if (keyLength_ == 0) {
        return;
    }
    if (keys.size() % keyLength_ != 0) {
        throw std::invalid_argument("record keys of another length");
    }
    pending_.append(keys);
    codeOfKey_.insert(codeOfKey_.end(), keys.size() / keyLength_, index);
}

void CodeKeys::Builder::addCounted(std::string_view code, std::string_view leastKey,
                                   std::uint64_t rows) {
    if (!counted_ && !index_.empty()) {
        throw std::logic_error("a count added to a table of keys");
    }
    counted_ = true;
    if (leastKey.size() != keyLength_) {
        throw std::invalid_argument("record key of another length");
    }
    // Read before indexOf() can add the code: afterwards an index equal to this old size means
    // that the code is new.
    const std::size_t known = rowsOfCode_.size();
    const std::uint32_t index = indexOf(code);
    rowsOfCode_[index] += rows;
    // One key a code, at the code's own position: the least one is kept.
    if (index == known) {
        pending_.append(leastKey);
        codeOfKey_.push_back(index);
    } else if (const std::size_t at = std::size_t{index} * keyLength_;
               leastKey < std::string_view(pending_).substr(at, keyLength_)) {
        pending_.replace(at, keyLength_, leastKey);
    }
}

CodeKeys CodeKeys::Builder::finish() {
    CodeKeys built;
    built.keyLength_ = keyLength_;
    // The pointers lead to the strings held in index_, so index_ may be cleared only after the
    // codes have been copied out below.
    std::vector<const std::string*> byCode(index_.size());
    for (const auto& [code, index] : index_) {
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
    // Indexed by arrival number, while the loop below runs in sorted order. If "B" came first with
    // two 4-byte keys and "A" second with one, order is 1, 0, start becomes 4 for "B" and 0 for
    // "A", and the key ends are 4 and 12.
    std::vector<std::size_t> start(order.size());
    std::size_t codeBytes = 0;
    std::size_t keyBytes = 0;
    built.codeEnds_.reserve(order.size());
    built.keyEnds_.reserve(order.size());
    if (counted_) {
        built.rowEnds_.reserve(order.size());
    }
    std::uint64_t rowsSoFar = 0;
    for (const std::uint32_t index : order) {
        start[index] = keyBytes;
        codeBytes += byCode[index]->size();
        keyBytes += keysOfCode[index];
        built.codeEnds_.push_back(offset(codeBytes));
        built.keyEnds_.push_back(offset(keyBytes));
        if (counted_) {
            rowsSoFar += rowsOfCode_[index];
            built.rowEnds_.push_back(rowsSoFar);
        }
    }
    built.codes_.reserve(codeBytes);
    for (const std::uint32_t index : order) {
        built.codes_.insert(built.codes_.end(), byCode[index]->begin(), byCode[index]->end());
    }
    // The keys go to their code's place, each code's in the order they came.
    built.keys_.resize(keyBytes);
    for (std::size_t k = 0; k < codeOfKey_.size(); ++k) {
        // A reference, so that start serves as the write position of its code and moves on by one
        // key after each copy.
        std::size_t& at = start[codeOfKey_[k]];
        std::copy_n(pending_.data() + k * keyLength_, keyLength_, built.keys_.data() + at);
        at += keyLength_;
    }
    // The builder gives up its data but keeps its key length and its counted mode.
    index_.clear();
    rowsOfCode_.clear();
    pending_.clear();
    pending_.shrink_to_fit();
    codeOfKey_.clear();
    codeOfKey_.shrink_to_fit();
    return built;
}

}  // namespace renumbering
