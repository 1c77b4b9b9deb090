#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_options.h"

namespace bench {

// The generated practice. Patient i (in CODICE_CLIENTE order) gets the new code
// i + 1; the old codes are a shuffled 1..N, so that almost every new code is some
// later patient's old code.
struct Practice {
    Options options;
    std::vector<std::string> oldCodes;  // by patient, in key order

    static Practice make(const Options& options);

    std::string tableName(std::size_t table) const { return "AGENDA" + std::to_string(table + 1); }
    // CODICE_CLIENTE of patient i: rising, with gaps as deletions leave them.
    static std::string patientKey(std::size_t i) { return std::to_string(100 + i * 3); }
    // The code patient i holds after a run that went through the first `records`.
    std::string codeAfter(std::size_t patient, std::size_t records) const {
        return patient < records ? std::to_string(patient + 1) : oldCodes[patient];
    }

    // Which patient each row (ID = index + 1) of a table belongs to: M/N rows per
    // patient, in random order. Made again whenever needed rather than kept.
    std::vector<std::uint32_t> rowOwners(std::size_t table) const;

    // The configuration database's tables, with the settings listing the agenda tables.
    std::string configDdl() const;
    void fillPatients(const std::filesystem::path& file) const;
    void fillAppointments(const std::filesystem::path& file) const;
};

}  // namespace bench
