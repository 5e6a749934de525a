// NullOr<T>: a value that is either absent (null) or holds one T, for
// optional arguments such as the encoding of an XML declaration. A plain
// value; it copies its T.
#pragma once

#include <optional>
#include <utility>

template <typename T>
class NullOr {
public:
    NullOr() = default;
    NullOr(const T& value) : m_value(value) {}  // NOLINT: a value converts to a present NullOr

    bool IsNull() const { return !m_value.has_value(); }
    // The held value; the caller tests IsNull first.
    const T& Value() const { return *m_value; }

private:
    std::optional<T> m_value;
};
