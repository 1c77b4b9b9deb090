#pragma once

// Reading loops that the systems' implementations of the platform share.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Reads at most `most` bytes into `into`: 0 at the end. Throws on a failure.
using ReadSome = std::function<std::size_t(char* into, std::size_t most)>;

// Everything up to the end.
std::string readToEnd(const ReadSome& readSome);

// A file of `size` bytes as the system said before it was read, of at most maxBytes;
// a larger one, also one grown while read, throws PrivateFileError (TooLarge).
std::string readCapped(std::size_t size, std::size_t maxBytes, const ReadSome& readSome);

// The same, each piece handed on as it is read, until piece gives false; the cap is
// checked before a piece that would pass it is handed on.
void readCappedInPieces(std::size_t size, std::size_t maxBytes, const ReadSome& readSome,
                        const std::function<bool(std::string_view)>& piece);

}  // namespace platform
