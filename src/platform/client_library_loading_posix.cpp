/*
 * Loads shared libraries through the POSIX dynamic loader and turns its failures into LoadError.
 */
#include <dlfcn.h>

#include "platform/client_library_loading.h"

namespace platform {

namespace {

// dlerror() gives a text and no code: the code only says what failed.
[[noreturn]] void fail(std::errc code, const char* fallback) {
    // Read once and kept, because dlerror() clears its message when called.
    const char* why = ::dlerror();
    throw LoadError(std::make_error_code(code), why != nullptr ? why : fallback);
}

}  // namespace

void* openLibrary(const std::string& fileName) {
    ::dlerror();
    // RTLD_NOW makes unresolved functions fail here, not at their first call; RTLD_LOCAL keeps the
    // symbols from libraries loaded later.
    void* library = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        fail(std::errc::no_such_file_or_directory, fileName.c_str());
    }
    return library;
}

void* findSymbol(void* library, const char* name) {
    ::dlerror();
    void* symbol = ::dlsym(library, name);
    if (symbol == nullptr) {
        fail(std::errc::function_not_supported, name);
    }
    return symbol;
}

void closeLibrary(void* library) {
    ::dlclose(library);
}

std::vector<std::string> clientLibraryFileNames() {
    return {"libfbclient.so.2"};
}

}  // namespace platform
