#pragma once

#include <cstdint>
#include <string>

// The texts that the program makes of its own name and of an error's type, for a
// window without a toolkit of its own (the Win32 one). Bytes in a single-byte ANSI
// code page, Windows-1252 for the practices' Italian.
namespace texts {

// The title from an executable's file name: cut before the first full stop, every
// character after the first in lower case (ASCII and the Windows-1252 letters).
std::string applicationTitle(const std::string& executableFileName);

// The name of an error's kind from its type's name: without namespaces
// ("db::DatabaseError" gives "DatabaseError").
std::string errorKindName(const std::string& typeName);

// kStartupReport filled in: the address in eight upper-case hexadecimal digits, the
// message as the error box shows it.
std::string startupReport(const std::string& kind, const std::string& module, std::uint32_t address,
                          const std::string& message);

}  // namespace texts
