#pragma once

// The lines of an undo's file that its writer and its reader share. After the
// conversion's journal (without its rows) come, per table of its order, a "primary"
// line with the primary key's columns, then a "moved" or "kept" line per row, then
// the counts, then the digest of everything before it:
//   primary =TABLE =COLUMN...
//   moved =TABLE =RECORDKEY PATIENT =VALUE...
//   kept =TABLE =RECORDKEY =VALUE...
//   rows TABLES MOVED KEPT
//   sha256 HEX
// Every name and value is "=" and its bytes in hex, so that no byte of the data can
// break a line.

#include <string>
#include <string_view>

#include "renumbering/vocabulary/hex_text.h"

namespace renumbering::undo_file {

inline constexpr const char* kExtension = ".annulla";
inline constexpr std::string_view kPrimaryTag = "primary";
inline constexpr std::string_view kMovedTag = "moved";
inline constexpr std::string_view kKeptTag = "kept";
inline constexpr std::string_view kRowsTag = "rows ";
inline constexpr std::string_view kDigestTag = "sha256 ";

// A name or value as a line carries it.
inline void addField(std::string& line, std::string_view bytes) {
    line += " =";
    line += hexText(bytes);
}

inline bool readField(std::string_view token, std::string& bytes) {
    return !token.empty() && token[0] == '=' && bytesFromHex(token.substr(1), bytes);
}

}  // namespace renumbering::undo_file
