#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace bench {

// The rows of `table` that differ between two databases, compared column by column
// as the client receives them, in `key` order: 0 exactly when both hold the same rows.
std::size_t differingRows(const std::filesystem::path& first, const std::filesystem::path& second,
                          int dialect, const std::string& table, const std::string& key);

}  // namespace bench
