/*
 * Turns an error code known at run time into an exception type fixed at compile time, by way of a
 * table with one throwing function for each code of the contiguous run.
 */
#include "crypto/openssl/certificates/X509VerifyError.h"

#include <array>
#include <cstddef>
#include <utility>

namespace {

// The typed codes: 2 to 32 (a contiguous run) and the single code 50.
const int32_t cFirstTypedCode = 2;
const int32_t cLastTypedCode = 32;
const int32_t cApplicationVerification = 50;

using Thrower = void (*)();

template <int32_t N>
[[noreturn]] void Throw() {
    throw X509VerifyError<N>();
}

template <int32_t... I>
constexpr std::array<Thrower, sizeof...(I)> MakeThrowers(std::integer_sequence<int32_t, I...>) {
    return {&Throw<cFirstTypedCode + I>...};
}

constexpr auto cThrowers = MakeThrowers(std::make_integer_sequence<int32_t, cLastTypedCode - cFirstTypedCode + 1>());

}  // namespace

void ThrowX509VerifyError(int code) {
    // The range test guards the index; the function called does not return.
    if (code >= cFirstTypedCode && code <= cLastTypedCode) cThrowers[static_cast<size_t>(code - cFirstTypedCode)]();
    if (code == cApplicationVerification) throw X509VerifyError<cApplicationVerification>();
    throw X509VerifyGenericError(code);
}
