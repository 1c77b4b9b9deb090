#pragma once

#include <string>

namespace renumbering {

// The settings text as the rest of the program reads it: bytes in the Windows ANSI
// code page (Windows-1252). A text that starts with a byte-order mark is taken in
// the encoding the mark names, as the Windows profile functions take it:
// - UTF-16 LE (FF FE) or BE (FE FF): each code unit becomes one byte; a character
//   outside Windows-1252 (a surrogate half included) becomes '?', and an odd last
//   byte is dropped;
// - UTF-8 (EF BB BF): each character becomes one byte, a character outside
//   Windows-1252 or a malformed sequence '?'.
// Without a mark the text is returned unchanged.
std::string settingsTextAsAnsi(std::string text);

}  // namespace renumbering
