#pragma once

#include <exception>
#include <functional>
#include <string>

namespace testing_support {

// The message of the Error that call throws, "" when it throws nothing. Anything else
// it throws goes on to the test, which fails with it.
template <class Error = std::exception>
std::string thrownMessage(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& error) {
        return error.what();
    }
    return {};
}

}  // namespace testing_support
