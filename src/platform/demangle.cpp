// The names differ by compiler, not by system: GCC and Clang (MinGW too) mangle them
// and demangle through their runtime; MSVC gives them readable, after "class ".

#include "platform/demangle.h"

#if defined(__GNUC__)
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#endif

namespace platform {

std::string typeName(const std::type_info& type) {
    const char* name = type.name();
#if defined(__GNUC__)
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? demangled.get() : name;
#else
    const std::string readable = name;
    for (const char* kind : {"class ", "struct "}) {
        if (readable.rfind(kind, 0) == 0) {
            return readable.substr(std::char_traits<char>::length(kind));
        }
    }
    return readable;
#endif
}

}  // namespace platform
