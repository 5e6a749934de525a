// The overflow tests checked against the compiler's overflow builtins, which
// compute the exact result and report whether it fits the result type:
// exhaustively for every pair of 8-bit operands, and on the boundary values
// of the 32- and 64-bit types.

#include "foundation/bytes/Overflow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace {

template <typename R, typename A, typename B>
bool BuiltinAddFits(A a, B b) {
    R r;
    return !__builtin_add_overflow(a, b, &r);
}
template <typename R, typename A, typename B>
bool BuiltinSubtractFits(A a, B b) {
    R r;
    return !__builtin_sub_overflow(a, b, &r);
}
template <typename R, typename A, typename B>
bool BuiltinMultiplyFits(A a, B b) {
    R r;
    return !__builtin_mul_overflow(a, b, &r);
}

// The boundary values of a 32- or 64-bit type: the least and greatest
// values, zero and its neighbours, the halves and thirds (where addition and
// multiplication start to overflow), powers of two, square roots of the range,
// each with its neighbours and, for signed types, its negative.
template <typename T>
std::vector<T> BoundaryValues() {
    std::vector<T> values;
    {
        using U = std::make_unsigned_t<T>;
        constexpr int cBits = sizeof(T) * 8;
        const T min = std::numeric_limits<T>::min();
        const T max = std::numeric_limits<T>::max();
        std::vector<U> raw = {0, 1, 2, 3, 7, 10, 255, 256, 65535, 65536};
        // Square roots of the range and powers of two around the middle.
        for (int shift : {cBits / 2 - 1, cBits / 2, cBits - 2, cBits - 1}) {
            U p = U{1} << shift;
            raw.push_back(p);
            raw.push_back(p - 1);
            raw.push_back(p + 1);
        }
        raw.push_back(static_cast<U>(max));
        raw.push_back(static_cast<U>(max) - 1);
        raw.push_back(static_cast<U>(max) / 2);
        raw.push_back(static_cast<U>(max) / 2 + 1);
        raw.push_back(static_cast<U>(max) / 3);
        raw.push_back(static_cast<U>(max) / 3 + 1);
        for (U r : raw) {
            values.push_back(static_cast<T>(r));
            if constexpr (std::is_signed_v<T>) values.push_back(static_cast<T>(0 - r));
        }
        values.push_back(min);
        values.push_back(static_cast<T>(min + 1));
        values.push_back(max);
        values.push_back(static_cast<T>(max - 1));
        // Squares near the limit: sqrt(2^63) is about 3037000499.98.
        if constexpr (cBits == 64) {
            for (U r : {U{3037000499}, U{3037000500}, U{4294967295}, U{4294967296}, U{4294967297}}) {
                values.push_back(static_cast<T>(r));
                if constexpr (std::is_signed_v<T>) values.push_back(static_cast<T>(0 - r));
            }
        } else {
            for (U r : {U{46340}, U{46341}, U{65535}, U{65536}}) {
                values.push_back(static_cast<T>(r));
                if constexpr (std::is_signed_v<T>) values.push_back(static_cast<T>(0 - r));
            }
        }
        return values;
    }
}

template <typename A, typename B>
std::string Describe(const char* what, A a, B b) {
    return std::string(what) + "(" + std::to_string(a) + ", " + std::to_string(b) + ")";
}

// Reports the first few pairs where a test disagrees with its builtin.
template <typename A, typename B, typename Ours, typename Builtin>
uint64_t ReportMismatches(const char* name, const std::vector<A>& as, const std::vector<B>& bs, Ours ours,
                          Builtin builtin) {
    constexpr uint64_t cReported = 5;
    uint64_t count = 0;
    for (A a : as) {
        for (B b : bs) {
            if (ours(a, b) == builtin(a, b)) continue;
            if (++count <= cReported)
                ADD_FAILURE() << Describe(name, a, b) << " gave " << ours(a, b) << ", the builtin says otherwise";
        }
    }
    return count;
}

template <typename T>
std::vector<T> EveryValue() {
    std::vector<T> values;
    for (int64_t v = std::numeric_limits<T>::min(); v <= std::numeric_limits<T>::max(); ++v)
        values.push_back(static_cast<T>(v));
    return values;
}

// The disagreements of ours and builtin over (a, b) for every b of B.
template <typename A, typename B, typename Ours, typename Builtin>
uint64_t MismatchesInRow(A a, Ours ours, Builtin builtin) {
    uint64_t count = 0;
    for (int32_t b = std::numeric_limits<B>::min(); b <= std::numeric_limits<B>::max(); ++b)
        count += ours(a, static_cast<B>(b)) != builtin(a, static_cast<B>(b));
    return count;
}

// Counts the pairs (a, b) over every value of A and B where ours and builtin
// disagree; disagreements are then listed by ReportMismatches.
template <typename A, typename B, typename Ours, typename Builtin>
void SweepEveryPair(const char* name, Ours ours, Builtin builtin) {
    uint64_t mismatches = 0;
    for (int32_t a = std::numeric_limits<A>::min(); a <= std::numeric_limits<A>::max(); ++a)
        mismatches += MismatchesInRow<A, B>(static_cast<A>(a), ours, builtin);
    if (mismatches == 0) return;
    ADD_FAILURE() << name << ": " << mismatches << " disagreements";
    ReportMismatches(name, EveryValue<A>(), EveryValue<B>(), ours, builtin);
}

// The three same-type tests over every pair of T.
template <typename T>
void SweepSameType() {
    SweepEveryPair<T, T>("CanAdd", [](T a, T b) { return CanAdd(a, b); },
                         [](T a, T b) { return BuiltinAddFits<T>(a, b); });
    SweepEveryPair<T, T>("CanSubtract", [](T a, T b) { return CanSubtract(a, b); },
                         [](T a, T b) { return BuiltinSubtractFits<T>(a, b); });
    SweepEveryPair<T, T>("CanMultiply", [](T a, T b) { return CanMultiply(a, b); },
                         [](T a, T b) { return BuiltinMultiplyFits<T>(a, b); });
}

// The seven mixed-sign tests over every pair of S and U.
template <typename S>
void SweepMixed() {
    using U = std::make_unsigned_t<S>;
    SweepEveryPair<S, U>("CanAddSigned", [](S a, U b) { return CanAddSigned(a, b); },
                         [](S a, U b) { return BuiltinAddFits<S>(a, b); });
    SweepEveryPair<S, U>("CanAddUnsigned", [](S a, U b) { return CanAddUnsigned(a, b); },
                         [](S a, U b) { return BuiltinAddFits<U>(a, b); });
    SweepEveryPair<S, U>("CanSubtractSigned(S, U)", [](S a, U b) { return CanSubtractSigned(a, b); },
                         [](S a, U b) { return BuiltinSubtractFits<S>(a, b); });
    SweepEveryPair<U, S>("CanSubtractSigned(U, S)", [](U a, S b) { return CanSubtractSigned(a, b); },
                         [](U a, S b) { return BuiltinSubtractFits<S>(a, b); });
    SweepEveryPair<U, U>("CanSubtractSigned(U, U)", [](U a, U b) { return CanSubtractSigned(a, b); },
                         [](U a, U b) { return BuiltinSubtractFits<S>(a, b); });
    SweepEveryPair<S, U>("CanSubtractUnsigned(S, U)", [](S a, U b) { return CanSubtractUnsigned(a, b); },
                         [](S a, U b) { return BuiltinSubtractFits<U>(a, b); });
    SweepEveryPair<U, S>("CanSubtractUnsigned(U, S)", [](U a, S b) { return CanSubtractUnsigned(a, b); },
                         [](U a, S b) { return BuiltinSubtractFits<U>(a, b); });
}

// The same-type tests over the boundary values of a wide T.
template <typename T>
void CheckSameTypeBoundaries() {
    std::vector<T> values = BoundaryValues<T>();
    uint64_t count = 0;
    count += ReportMismatches("CanAdd", values, values, [](T a, T b) { return CanAdd(a, b); },
                              [](T a, T b) { return BuiltinAddFits<T>(a, b); });
    count += ReportMismatches("CanSubtract", values, values, [](T a, T b) { return CanSubtract(a, b); },
                              [](T a, T b) { return BuiltinSubtractFits<T>(a, b); });
    count += ReportMismatches("CanMultiply", values, values, [](T a, T b) { return CanMultiply(a, b); },
                              [](T a, T b) { return BuiltinMultiplyFits<T>(a, b); });
    EXPECT_EQ(count, 0u);
}

// The mixed-sign tests over the boundary values of S and U.
template <typename S>
void CheckMixedBoundaries() {
    using U = std::make_unsigned_t<S>;
    std::vector<S> s = BoundaryValues<S>();
    std::vector<U> u = BoundaryValues<U>();
    uint64_t count = 0;
    count += ReportMismatches("CanAddSigned", s, u, [](S a, U b) { return CanAddSigned(a, b); },
                              [](S a, U b) { return BuiltinAddFits<S>(a, b); });
    count += ReportMismatches("CanAddUnsigned", s, u, [](S a, U b) { return CanAddUnsigned(a, b); },
                              [](S a, U b) { return BuiltinAddFits<U>(a, b); });
    count += ReportMismatches("CanSubtractSigned(S, U)", s, u, [](S a, U b) { return CanSubtractSigned(a, b); },
                              [](S a, U b) { return BuiltinSubtractFits<S>(a, b); });
    count += ReportMismatches("CanSubtractSigned(U, S)", u, s, [](U a, S b) { return CanSubtractSigned(a, b); },
                              [](U a, S b) { return BuiltinSubtractFits<S>(a, b); });
    count += ReportMismatches("CanSubtractSigned(U, U)", u, u, [](U a, U b) { return CanSubtractSigned(a, b); },
                              [](U a, U b) { return BuiltinSubtractFits<S>(a, b); });
    count += ReportMismatches("CanSubtractUnsigned(S, U)", s, u, [](S a, U b) { return CanSubtractUnsigned(a, b); },
                              [](S a, U b) { return BuiltinSubtractFits<U>(a, b); });
    count += ReportMismatches("CanSubtractUnsigned(U, S)", u, s, [](U a, S b) { return CanSubtractUnsigned(a, b); },
                              [](U a, S b) { return BuiltinSubtractFits<U>(a, b); });
    EXPECT_EQ(count, 0u);
}

TEST(Overflow, SameTypeAgreesWithBuiltinsOnEveryPairOf8Bits) {
    SweepSameType<unsigned char>();
    SweepSameType<signed char>();
}

TEST(Overflow, MixedSignsAgreeWithBuiltinsOnEveryPairOf8Bits) { SweepMixed<signed char>(); }

TEST(Overflow, SameTypeAgreesWithBuiltinsOnBoundariesOf32And64Bits) {
    CheckSameTypeBoundaries<uint32_t>();
    CheckSameTypeBoundaries<int32_t>();
    CheckSameTypeBoundaries<unsigned long>();
    CheckSameTypeBoundaries<long>();
    CheckSameTypeBoundaries<unsigned long long>();
    CheckSameTypeBoundaries<long long>();
}

TEST(Overflow, MixedSignsAgreeWithBuiltinsOnBoundariesOf32And64Bits) {
    CheckMixedBoundaries<int32_t>();
    CheckMixedBoundaries<long>();
    CheckMixedBoundaries<long long>();
}

TEST(Overflow, NamedEdgeCases) {
    const uint32_t maxU32 = std::numeric_limits<uint32_t>::max();
    EXPECT_FALSE(CanAdd<uint32_t>(maxU32, 1));
    EXPECT_TRUE(CanAdd<uint32_t>(maxU32 - 1, 1));
    EXPECT_FALSE(CanMultiply<int32_t>(-1, std::numeric_limits<int32_t>::min()));
    EXPECT_FALSE(CanMultiply<int64_t>(-1, std::numeric_limits<int64_t>::min()));
    EXPECT_FALSE(CanMultiply<int64_t>(std::numeric_limits<int64_t>::min(), -1));
    EXPECT_TRUE(CanSubtractSigned(static_cast<unsigned char>(5), static_cast<unsigned char>(5)));
    EXPECT_FALSE(CanSubtractSigned(static_cast<unsigned char>(0), static_cast<unsigned char>(129)));
    EXPECT_TRUE(CanSubtractSigned(static_cast<unsigned char>(0), static_cast<unsigned char>(128)));
}

// The tests are usable in constant expressions, so sizes can be checked at
// compile time.
static_assert(CanAdd<uint8_t>(200, 55));
static_assert(!CanAdd<uint8_t>(200, 56));
static_assert(!CanMultiply<int64_t>(INT64_MIN, -1));
static_assert(CanAddUnsigned<int64_t>(-1, 1));
static_assert(!CanAddUnsigned<int64_t>(-2, 1));

}  // namespace
