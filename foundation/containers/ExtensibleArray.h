// A growable array whose elements never move: ExtensibleArrayBase keeps raw
// element slots in up to 24 sections, section 0 being storage the owner gives
// and section n (1 to 23) a heap block of initialSize * 2^n bytes allocated on
// first use. ExtensibleArray<T, N> is the typed form with room for N elements
// inside the object. An array belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "foundation/bytes/ConstData.h"
#include "foundation/containers/ScopeExit.h"

class ExtensibleArrayBase {
public:
    static constexpr uint32_t cSectionCount = 24;

    // An empty array of elementSize-byte slots whose section 0 is the given
    // storage: not null, its length above 0 and a multiple of elementSize,
    // aligned for any element. The storage stays the owner's.
    ExtensibleArrayBase(uint32_t elementSize, Data initialSection);
    ~ExtensibleArrayBase();
    ExtensibleArrayBase(const ExtensibleArrayBase&) = delete;
    ExtensibleArrayBase& operator=(const ExtensibleArrayBase&) = delete;

    // A new last slot (size must equal the element size), allocating its
    // section first when needed. Throws std::bad_alloc when memory runs out or
    // the array is at its capacity.
    void* Allocate(uint32_t size);

    // The slot of element i; i must be below the length.
    void* operator[](uint32_t i) { return Slot(i); }
    const void* operator[](uint32_t i) const { return const_cast<ExtensibleArrayBase*>(this)->Slot(i); }

    // Drops the last count elements (count at most the length) and frees the
    // sections the remaining elements do not need, keeping room for about
    // twice the remaining size.
    void Release(uint32_t count);
    // Drops the last element, which p must be.
    void Release(void* p);
    // Length 0 and every heap section freed.
    void ReleaseAll();

    uint32_t GetLength() const { return m_length; }
    uint32_t ElementSize() const { return m_elementSize; }
    uint32_t InitialSize() const { return m_initialSize; }
    // Whether section n is allocated (section 0 always is).
    bool HasSection(uint32_t n) const { return n < cSectionCount && m_sections[n] != nullptr; }

    // The section that holds a byte offset: floor(log2(offset / initialSize + 1)).
    uint32_t SectionNumber(uint32_t byteOffset) const;
    // initialSize * 2^n bytes; wider than 32 bits for the last sections of a
    // large initial section.
    uint64_t SectionSize(uint32_t n) const { return static_cast<uint64_t>(m_initialSize) << n; }
    // The offset of byteOffset inside section n (which begins at byte
    // (2^n - 1) * initialSize).
    uint32_t Remainder(uint32_t byteOffset, uint32_t section) const;

private:
    void* Slot(uint32_t i);
    void FreeSectionsAbove(uint32_t n);

    uint32_t m_elementSize;
    uint32_t m_initialSize;
    uint32_t m_length;
    void* m_sections[cSectionCount];
};

// The typed array: elements are constructed in the slot Allocate returns and
// destroyed before their slot is released. Copies are deep.
template <typename T, uint32_t N>
class ExtensibleArray {
    static_assert(N > 0, "the inline section holds at least one element");
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "heap sections are aligned for ordinary types only");

public:
    ExtensibleArray() : m_base(sizeof(T), Data(m_inline, static_cast<uint32_t>(sizeof(m_inline)))) {}
    ExtensibleArray(const ExtensibleArray& other) : ExtensibleArray() { AppendAll(other); }
    ExtensibleArray& operator=(const ExtensibleArray& other) {
        if (this == &other) return *this;
        ReleaseAll();
        AppendAll(other);
        return *this;
    }
    // Destroys every element, last first, then frees the sections.
    ~ExtensibleArray() { ReleaseAll(); }

    uint32_t GetLength() const { return m_base.GetLength(); }
    bool IsEmpty() const { return GetLength() == 0; }

    // Element i; i must be below the length. The reference stays valid until
    // the element is released, however many elements are added.
    T& operator[](uint32_t i) { return *static_cast<T*>(m_base[i]); }
    const T& operator[](uint32_t i) const { return *static_cast<const T*>(m_base[i]); }
    T& Last() { return (*this)[GetLength() - 1]; }
    const T& Last() const { return (*this)[GetLength() - 1]; }

    // Adds an element at the end and returns it. Throws std::bad_alloc, or
    // what T's constructor throws (the array is then unchanged).
    template <typename... Args>
    T& Emplace(Args&&... args) {
        void* slot = m_base.Allocate(sizeof(T));
        ScopeExit releaseSlot([&] { m_base.Release(slot); });
        T& element = *new (slot) T(std::forward<Args>(args)...);
        releaseSlot.Release();
        return element;
    }
    T& Append(const T& value) { return Emplace(value); }
    T& Append(T&& value) { return Emplace(std::move(value)); }

    // Destroys and drops the last count elements (count at most the length).
    void Release(uint32_t count) {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (uint32_t k = 0; k < count; ++k) (*this)[GetLength() - 1 - k].~T();
        }
        m_base.Release(count);
    }
    void ReleaseAll() { Release(GetLength()); }

private:
    void AppendAll(const ExtensibleArray& other) {
        for (uint32_t i = 0; i < other.GetLength(); ++i) Append(other[i]);
    }

    alignas(T) byte m_inline[N * sizeof(T)];
    ExtensibleArrayBase m_base;
};
