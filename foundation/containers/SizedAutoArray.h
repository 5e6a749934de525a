// SizedAutoArray<T>: an owned heap array of end - begin units, freed by its
// owner; moving hands the array on and leaves the source empty. CreateArray
// makes one. An array belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "foundation/containers/ArrayOf.h"

template <typename T>
class SizedAutoArray {
public:
    SizedAutoArray() = default;
    SizedAutoArray(T* begin, T* end) : m_begin(begin), m_end(end) {}
    SizedAutoArray(SizedAutoArray&& other) noexcept
        : m_begin(std::exchange(other.m_begin, nullptr)), m_end(std::exchange(other.m_end, nullptr)) {}
    SizedAutoArray& operator=(SizedAutoArray&& other) noexcept {
        if (this == &other) return *this;
        delete[] m_begin;
        m_begin = std::exchange(other.m_begin, nullptr);
        m_end = std::exchange(other.m_end, nullptr);
        return *this;
    }
    SizedAutoArray(const SizedAutoArray&) = delete;
    SizedAutoArray& operator=(const SizedAutoArray&) = delete;
    ~SizedAutoArray() { delete[] m_begin; }

    T* Begin() const { return m_begin; }
    T* End() const { return m_end; }
    uint32_t Length() const { return static_cast<uint32_t>(m_end - m_begin); }
    ArrayOf<T> Array() const { return ArrayOf<T>{m_begin, m_end}; }

    // Gives the array up without freeing it; the owner becomes empty.
    T* Release() {
        m_end = nullptr;
        return std::exchange(m_begin, nullptr);
    }

private:
    T* m_begin = nullptr;
    T* m_end = nullptr;
};

// An array of count units (contents unset). A count whose size in bytes
// would not fit 32 bits (above 0x3FFFFFFF for 32-bit units) throws
// std::bad_alloc before anything is allocated; for bytes no limit is tested.
template <typename T>
SizedAutoArray<T> CreateArray(uint32_t count) {
    if constexpr (sizeof(T) > 1) {
        if (count > UINT32_MAX / sizeof(T)) throw std::bad_alloc();
    }
    T* begin = new T[count];
    return SizedAutoArray<T>(begin, begin + count);
}
