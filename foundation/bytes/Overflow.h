// Overflow tests: whether a + b, a - b or a * b would leave a type, asked
// before the arithmetic is done. Each test only answers; it never performs
// the operation that could overflow. Pure functions, any thread.
//
// The operand types are the standard integer types of 8, 16, 32 and 64 bits
// (signed char ... long long and their unsigned forms; not bool, not char).
// The same-type tests deduce one type from both operands, so a mixed call
// such as CanAdd(uint32_t, int) does not compile: write CanAdd<uint32_t>(n, 1)
// or use a literal of the right type. A result "fits" a type when the exact
// mathematical result lies between that type's least and greatest value.
//
//   CanAdd(a, b)               a + b fits T                  (T a, T b)
//   CanSubtract(a, b)          a - b fits T                  (T a, T b)
//   CanMultiply(a, b)          a * b fits T                  (T a, T b)
//   CanAddSigned(s, u)         s + u fits S                  (S s, U u)
//   CanAddUnsigned(s, u)       s + u fits U                  (S s, U u)
//   CanSubtractSigned(s, u)    s - u fits S                  (S s, U u)
//   CanSubtractSigned(u, s)    u - s fits S                  (U u, S s)
//   CanSubtractSigned(u, v)    u - v fits S                  (U u, U v)
//   CanSubtractUnsigned(s, u)  s - u fits U                  (S s, U u)
//   CanSubtractUnsigned(u, s)  u - s fits U                  (U u, S s)
// where S and U are the signed and unsigned types of one width.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace overflow_detail {

template <typename T>
concept StandardInteger =
    std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, wchar_t> &&
    !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t> &&
    (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);

template <typename T>
concept SignedInteger = StandardInteger<T> && std::is_signed_v<T>;

template <typename T>
concept UnsignedInteger = StandardInteger<T> && std::is_unsigned_v<T>;

// A signed type wide enough to hold every sum, difference and bound of two
// values of width W exactly: 64 bits for the narrow types, 128 for 64 bits.
template <unsigned W>
struct Wide {
    using type = int64_t;
};
template <>
struct Wide<8> {
    __extension__ using type = __int128;
};
template <typename T>
using WideOf = typename Wide<sizeof(T)>::type;

// True when the exact value v lies within the range of R.
template <typename R, typename W>
constexpr bool Fits(W v) {
    return v >= static_cast<W>(std::numeric_limits<R>::min()) && v <= static_cast<W>(std::numeric_limits<R>::max());
}

}  // namespace overflow_detail

// ---- same-type tests ------------------------------------------------------

template <overflow_detail::StandardInteger T>
constexpr bool CanAdd(T a, T b) {
    constexpr T max = std::numeric_limits<T>::max();
    constexpr T min = std::numeric_limits<T>::min();
    if constexpr (std::is_unsigned_v<T>) {
        return b <= static_cast<T>(max - a);
    } else {
        if (a < 0) return b >= static_cast<T>(min - a);
        return b <= static_cast<T>(max - a);
    }
}

template <overflow_detail::StandardInteger T>
constexpr bool CanSubtract(T a, T b) {
    constexpr T max = std::numeric_limits<T>::max();
    constexpr T min = std::numeric_limits<T>::min();
    if constexpr (std::is_unsigned_v<T>) {
        return a >= b;
    } else {
        if (a < 0) return b <= static_cast<T>(a - min);
        return b >= static_cast<T>(a - max);
    }
}

template <overflow_detail::StandardInteger T>
constexpr bool CanMultiply(T a, T b) {
    constexpr T max = std::numeric_limits<T>::max();
    constexpr T min = std::numeric_limits<T>::min();
    if constexpr (std::is_unsigned_v<T>) {
        return a == 0 || max / a >= b;
    } else if constexpr (sizeof(T) <= 2) {
        // The product of two 16-bit values always fits 32 bits.
        int32_t product = static_cast<int32_t>(a) * static_cast<int32_t>(b);
        return product >= min && product <= max;
    } else {
        if (a == 0) return true;
        // min / -1 is itself the overflow, so -1 is answered first.
        if (a == -1) return b != min;
        bool sameSign = (a < 0) == (b < 0);
        if (a > 0) return sameSign ? b <= max / a : b >= min / a;
        return sameSign ? b >= max / a : b <= min / a;
    }
}

// ---- mixed-sign tests -----------------------------------------------------
// Each bound is evaluated in a signed type twice the operands' width, where
// neither the operands nor the exact result can overflow.

template <overflow_detail::SignedInteger S>
constexpr bool CanAddSigned(S a, std::make_unsigned_t<S> b) {
    using W = overflow_detail::WideOf<S>;
    return overflow_detail::Fits<S>(static_cast<W>(a) + static_cast<W>(b));
}

template <overflow_detail::SignedInteger S>
constexpr bool CanAddUnsigned(S a, std::make_unsigned_t<S> b) {
    using W = overflow_detail::WideOf<S>;
    return overflow_detail::Fits<std::make_unsigned_t<S>>(static_cast<W>(a) + static_cast<W>(b));
}

template <overflow_detail::SignedInteger S>
constexpr bool CanSubtractSigned(S a, std::make_unsigned_t<S> b) {
    using W = overflow_detail::WideOf<S>;
    return overflow_detail::Fits<S>(static_cast<W>(a) - static_cast<W>(b));
}

template <overflow_detail::UnsignedInteger U>
constexpr bool CanSubtractSigned(U a, std::make_signed_t<U> b) {
    using W = overflow_detail::WideOf<U>;
    return overflow_detail::Fits<std::make_signed_t<U>>(static_cast<W>(a) - static_cast<W>(b));
}

template <overflow_detail::UnsignedInteger U>
constexpr bool CanSubtractSigned(U a, U b) {
    using W = overflow_detail::WideOf<U>;
    return overflow_detail::Fits<std::make_signed_t<U>>(static_cast<W>(a) - static_cast<W>(b));
}

template <overflow_detail::SignedInteger S>
constexpr bool CanSubtractUnsigned(S a, std::make_unsigned_t<S> b) {
    using W = overflow_detail::WideOf<S>;
    return overflow_detail::Fits<std::make_unsigned_t<S>>(static_cast<W>(a) - static_cast<W>(b));
}

template <overflow_detail::UnsignedInteger U>
constexpr bool CanSubtractUnsigned(U a, std::make_signed_t<U> b) {
    using W = overflow_detail::WideOf<U>;
    return overflow_detail::Fits<U>(static_cast<W>(a) - static_cast<W>(b));
}
