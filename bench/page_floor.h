#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "renumbering/records/appointment_ownership.h"

namespace bench {

// The least page writes of a run with forced writes on. Each commit writes every
// page its transaction changed, synchronously, plus a few pages of its own (the
// transaction's state): so a record costs at least its patient row's data page and,
// per table, the distinct data pages of the rows it owns, each commit its fixed pages
// on top.

// A record key (RDB$DB_KEY, 8 bytes): bytes 0-1 the relation id, bytes 2-3 the high
// bits of the record number and bytes 4-7 the record number + 1, little-endian.
struct RecordPlace {
    std::uint16_t relation = 0;
    std::uint64_t number = 0;
};
std::optional<RecordPlace> decodeRecordKey(std::string_view key);

// Record numbers per data page, as the engine counts them: the page less its
// header (24 bytes), over a line index entry (4) and a record header (13) each.
// 480 at 8 KB pages. A record's data page sequence is its number over this.
std::uint64_t recordNumbersPerPage(std::size_t pageSize);

// The distinct data pages of record keys laid end to end, keyLength bytes each.
std::size_t distinctDataPages(std::string_view keys, std::size_t keyLength,
                              std::uint64_t numbersPerPage);

// Per record of a run: the data pages its patients commit and each of its
// appointment commits must change.
// Kept small (12 bytes a record), so that the benchmark's own records weigh little
// in the run's peak memory: what the floor needs of the tables is their pages' sum
// and how many of them a record changes.
struct RecordPages {
    std::uint32_t patient = 1;
    std::uint32_t tablePages = 0;
    std::uint32_t tablesChanged = 0;
};

// The records of a run, in run order, from the snapshot the run hands its rows out
// of; oldCodes are the patients' codes in register order.
std::vector<RecordPages> recordPages(renumbering::AppointmentOwnership ownership,
                                     const std::vector<std::string>& tables,
                                     const std::vector<std::string>& oldCodes,
                                     std::uint64_t numbersPerPage);

// The least page writes of one record's commits: a commit that changes nothing
// writes nothing, each other one its pages and fixedPerCommit more.
struct RecordFloor {
    std::size_t patientsDb = 0;
    std::size_t configDb = 0;
};
RecordFloor recordFloor(const RecordPages& pages, std::size_t fixedPerCommit);

}  // namespace bench
