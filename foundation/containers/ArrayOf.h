// Unit-typed spans, the text counterparts of ConstData, Data and Buffer:
// ConstArrayOf<T> {const T* begin; const T* end}, ArrayOf<T> {T* begin;
// T* end} and BufferOf<T>, an output cursor over an ArrayOf. None of them
// owns; all are plain values.
#pragma once

#include <cstdint>

template <typename T>
struct ConstArrayOf {
    const T* begin = nullptr;
    const T* end = nullptr;

    uint32_t Length() const { return static_cast<uint32_t>(end - begin); }
    bool IsEmpty() const { return begin == end; }
};

template <typename T>
struct ArrayOf {
    T* begin = nullptr;
    T* end = nullptr;

    uint32_t Length() const { return static_cast<uint32_t>(end - begin); }
    bool IsEmpty() const { return begin == end; }
    operator ConstArrayOf<T>() const { return ConstArrayOf<T>{begin, end}; }  // NOLINT
};

// [begin, begin + used) is written, the rest is free.
template <typename T>
struct BufferOf {
    T* begin = nullptr;
    T* end = nullptr;
    uint32_t used = 0;

    BufferOf() = default;
    explicit BufferOf(ArrayOf<T> array) : begin(array.begin), end(array.end), used(0) {}

    uint32_t Room() const { return static_cast<uint32_t>(end - begin) - used; }
    ConstArrayOf<T> Used() const { return ConstArrayOf<T>{begin, begin + used}; }
};
