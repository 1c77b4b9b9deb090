/*
 * Derives from the record keys of the appointment rows which data pages a run must change, and
 * from those the fewest page writes its commits need. recordPages() claims each old code's rows
 * table by table, distinctDataPages() decodes their keys and counts each page once, and
 * recordFloor() adds the fixed cost of the commits. No database is read here: the keys come from
 * the ownership snapshot passed in. The numbers per page must be above zero and belong to the page
 * size of the database the keys came from.
 */
#include "page_floor.h"

#include <algorithm>

namespace bench {

namespace {

constexpr std::size_t kDataPageHeader = 24;
constexpr std::size_t kLineIndexEntry = 4;
constexpr std::size_t kRecordHeader = 13;
constexpr std::size_t kRecordKeyLength = 8;

// Goes from the last byte, the most significant, to the first: 34 12 in hex gives 0x1234. Without
// the unsigned cast, a byte of 0x80 or more could be sign-extended and overwrite the higher bits.
std::uint64_t littleEndian(std::string_view bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;) {
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

}  // namespace

std::optional<RecordPlace> decodeRecordKey(std::string_view key) {
    if (key.size() != kRecordKeyLength) {
        return std::nullopt;
    }
    const std::uint64_t stored =
        (littleEndian(key.substr(2, 2)) << 32) | littleEndian(key.substr(4));
    // The stored number is one too high, so 0 stands for no record, and subtracting 1 would wrap.
    // A stored 481 is record 480, the first on page 1 at 480 numbers per page.
    if (stored == 0) {
        return std::nullopt;
    }
    return RecordPlace{static_cast<std::uint16_t>(littleEndian(key.substr(0, 2))), stored - 1};
}

// The division drops the remainder: (8192 - 24) / 17 is 480 with 8 bytes over. The page must be
// larger than its header, or the unsigned subtraction wraps.
std::uint64_t recordNumbersPerPage(std::size_t pageSize) {
    return (pageSize - kDataPageHeader) / (kLineIndexEntry + kRecordHeader);
}

std::size_t distinctDataPages(std::string_view keys, std::size_t keyLength,
                              std::uint64_t numbersPerPage) {
    std::vector<std::pair<std::uint16_t, std::uint64_t>> pages;
    // A key length of 0 would never advance, so it ends the loop at once. An incomplete key at the
    // end is left out.
    for (std::size_t at = 0; keyLength > 0 && at + keyLength <= keys.size(); at += keyLength) {
        const auto place = decodeRecordKey(keys.substr(at, keyLength));
        if (place) {
            pages.emplace_back(place->relation, place->number / numbersPerPage);
        }
    }
    // unique() drops only neighbouring duplicates, so the pages are sorted first. Numbers 3, 479
    // and 480 of one relation fall on pages 0, 0 and 1: two pages.
    std::sort(pages.begin(), pages.end());
    return static_cast<std::size_t>(std::unique(pages.begin(), pages.end()) - pages.begin());
}

// The order of oldCodes matters: of two patients with the same code, the earlier is charged with
// the rows' pages and the later with none.
std::vector<RecordPages> recordPages(renumbering::AppointmentOwnership ownership,
                                     const std::vector<std::string>& tables,
                                     const std::vector<std::string>& oldCodes,
                                     std::uint64_t numbersPerPage) {
    std::vector<RecordPages> records;
    records.reserve(oldCodes.size());
    for (const std::string& code : oldCodes) {
        RecordPages record;
        for (const std::string& table : tables) {
            // Claimed as the run claims them: each row goes to the first patient of
            // its code only.
            const renumbering::AppointmentOwnership::TableRows* rows = ownership.rows(table);
            const std::optional<std::size_t> claimed = ownership.claim(table, code);
            const std::size_t pages = rows == nullptr || !claimed
                                          ? 0
                                          : distinctDataPages(rows->keysByCode.keys(*claimed),
                                                              rows->keyLength, numbersPerPage);
            record.tablePages += static_cast<std::uint32_t>(pages);
            record.tablesChanged += pages == 0 ? 0 : 1;
        }
        records.push_back(record);
    }
    return records;
}

// Each changed table has a commit of its own and pays the fixed pages again. With 1 patient page,
// 5 table pages over 2 tables and 3 fixed pages, the floors are 1 + 3 = 4 and 5 + 2 * 3 = 11.
RecordFloor recordFloor(const RecordPages& pages, std::size_t fixedPerCommit) {
    auto commit = [fixedPerCommit](std::size_t changed) {
        return changed == 0 ? 0 : changed + fixedPerCommit;
    };
    RecordFloor floor;
    floor.patientsDb = commit(pages.patient);
    floor.configDb = pages.tablePages + pages.tablesChanged * fixedPerCommit;
    return floor;
}

}  // namespace bench
