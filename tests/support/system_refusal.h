#pragma once

#include <functional>
#include <string>
#include <system_error>

namespace testing_support {

// What a call threw as std::system_error: its code and text; an empty code when it
// threw nothing.
struct Refusal {
    std::error_code code;
    std::string what;
};

inline Refusal refusal(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::system_error& error) {
        return {error.code(), error.what()};
    }
    return {};
}

}  // namespace testing_support
