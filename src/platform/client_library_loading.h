#pragma once

// Shared libraries loaded at run time, as the system searches for them: the
// database client library is never linked.

#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {

// A library that cannot be loaded, or an entry point it lacks. The dynamic loader
// says why in a text of its own, which names the file and the entry point; what()
// is that text alone. The code is the system's where it gives one.
class LoadError : public std::system_error {
public:
    LoadError(std::error_code code, std::string text)
        : std::system_error(code), text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

// A library loaded by file name, as the system searches for it. Throws LoadError.
void* openLibrary(const std::string& fileName);

// An entry point of a loaded library. Throws LoadError when it has none.
void* findSymbol(void* library, const char* name);

void closeLibrary(void* library);

// The client library's file names, in the order they are tried; the last one tried
// is named when none loads.
std::vector<std::string> clientLibraryFileNames();

}  // namespace platform
