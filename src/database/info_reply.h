#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace db {

// The client library's information replies (database, statement) are clusters of
// one item byte, a 2-byte little-endian length and that many data bytes, ended by
// isc_info_end. These read them without the library's help.

// The data of the first cluster of that item; nothing when the reply lacks it or
// is cut short.
std::optional<std::string_view> findInfoItem(std::string_view reply, char item);

// A little-endian integer of up to 8 bytes, as the replies carry them.
std::int64_t littleEndianInteger(std::string_view bytes);

}  // namespace db
