#include <windows.h>

#include <mutex>

#include "platform/client_library_loading.h"
#include "platform/security_windows.h"

namespace platform {

namespace {

std::error_code lastError(DWORD error) {
    return {static_cast<int>(error), std::system_category()};
}

}  // namespace

void* openLibrary(const std::string& fileName) {
    // The current folder is no place to load a client library from; the program's
    // folder, the system folders and the PATH still are.
    static std::once_flag dropCurrentFolder;
    std::call_once(dropCurrentFolder, [] { SetDllDirectoryW(L""); });
    // A missing dependency is reported to us, not in a box of the system's.
    DWORD previous = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous);
    // Names come in the ANSI code page, as Windows programs of the InterBase client pass them.
    HMODULE module = LoadLibraryA(fileName.c_str());
    const DWORD error = GetLastError();
    SetThreadErrorMode(previous, nullptr);
    if (module == nullptr) {
        throw LoadError(lastError(error), fileName + ": " + windows::systemMessage(error));
    }
    return reinterpret_cast<void*>(module);
}

void* findSymbol(void* library, const char* name) {
    auto* module = static_cast<HMODULE>(library);
    FARPROC symbol = GetProcAddress(module, name);
    if (symbol == nullptr) {
        const DWORD error = GetLastError();
        char file[MAX_PATH] = "";
        GetModuleFileNameA(module, file, sizeof file);
        throw LoadError(lastError(error), std::string(file) + ": entry point " + name +
                                              " not found (" + windows::systemMessage(error) + ")");
    }
    return reinterpret_cast<void*>(symbol);
}

void closeLibrary(void* library) {
    FreeLibrary(static_cast<HMODULE>(library));
}

std::vector<std::string> clientLibraryFileNames() {
    // Firebird's client first, then the InterBase name that Firebird's kit can also
    // install; the message of a failed load names InterBase's gds32.dll.
    return {"fbclient.dll", "gds32.dll"};
}

}  // namespace platform
