#pragma once

#include <cstdint>
#include <string>

namespace texts {

// ---- What the data-access layer tells the operator about the databases themselves

// A post whose key matched more than one row of the data set's table.
std::string updateChangedRows(const std::string& dataSet, std::int64_t rows);
// A column of a type the program cannot show as text.
std::string valueTypeUnreadable(int sqlType);

}  // namespace texts
