// What a call throws, as text, for tables of {input, expected exception}:
// the exception's what() (its class name, or the message of a
// message-bearing one). Any thread.
#pragma once

#include <functional>
#include <string>

#include "foundation/errors/DebuggableException.h"

namespace testexception {

// The what() of the DebuggableException the call throws, "" when it returns.
// Exceptions of other families pass out.
inline std::string ThrownBy(const std::function<void()>& call) {
    try {
        call();
    } catch (const DebuggableException& e) {
        return e.what();
    }
    return "";
}

}  // namespace testexception
