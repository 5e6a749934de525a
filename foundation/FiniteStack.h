// Stacks over fixed storage: FiniteStackBase keeps elementSize-byte slots in
// storage the owner gives (it never allocates) and grows downward from the
// storage's end; FiniteStack<T, N> is the typed form with room for N elements
// inside the object. A stack belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "foundation/ConstData.h"
#include "foundation/DebuggableException.h"

// A push onto a stack whose storage is full.
ZIV_EXCEPTION_CLASS(StackFull, DebuggableException);

class FiniteStackBase {
public:
    // An empty stack over count * elementSize bytes of storage (kept by the owner).
    FiniteStackBase(void* storage, uint32_t elementSize, uint32_t count);
    FiniteStackBase(const FiniteStackBase&) = delete;
    FiniteStackBase& operator=(const FiniteStackBase&) = delete;

    // Pushes a slot (size must equal the element size) and returns it, the
    // new top. Throws StackFull, changing nothing, when the storage is full.
    void* Allocate(uint32_t size);
    // Pops the top element, which p must be.
    void Release(void* p);
    // Pops count elements (count at most the depth).
    void Pop(uint32_t count);

    uint32_t Depth() const { return m_depth; }
    bool IsEmpty() const { return m_depth == 0; }
    bool IsFull() const { return m_top == m_full; }
    // The newest element; null when the stack is empty.
    void* Top() const { return m_depth ? m_top : nullptr; }
    // The element d below the top (0 is the newest); null when d is not below the depth.
    void* AtDepth(uint32_t d) const { return d < m_depth ? m_top + static_cast<size_t>(d) * m_elementSize : nullptr; }

private:
    byte* m_full;
    byte* m_empty;
    uint32_t m_elementSize;
    uint32_t m_depth;
    byte* m_top;
};

// The typed stack: elements are constructed in the pushed slot and destroyed
// when popped; the destructor pops everything.
template <typename T, uint32_t N>
class FiniteStack {
    static_assert(N > 0, "a stack holds at least one element");

public:
    FiniteStack() : m_base(m_storage, sizeof(T), N) {}
    FiniteStack(const FiniteStack&) = delete;
    FiniteStack& operator=(const FiniteStack&) = delete;
    ~FiniteStack() { Pop(Depth()); }

    // Throws StackFull when N elements are on the stack (nothing changes),
    // or what T's constructor throws.
    template <typename... Args>
    T& Push(Args&&... args) {
        void* slot = m_base.Allocate(sizeof(T));
        try {
            return *new (slot) T(std::forward<Args>(args)...);
        } catch (...) {
            m_base.Release(slot);
            throw;
        }
    }
    // Pops count elements (count at most the depth).
    void Pop(uint32_t count = 1) {
        for (uint32_t k = 0; k < count; ++k) AtDepth(k).~T();
        m_base.Pop(count);
    }

    uint32_t Depth() const { return m_base.Depth(); }
    bool IsEmpty() const { return m_base.IsEmpty(); }
    // The newest element; the stack must not be empty.
    T& Top() { return AtDepth(0); }
    const T& Top() const { return AtDepth(0); }
    // The element d below the top; d must be below the depth.
    T& AtDepth(uint32_t d) { return *static_cast<T*>(m_base.AtDepth(d)); }
    const T& AtDepth(uint32_t d) const { return *static_cast<const T*>(m_base.AtDepth(d)); }

private:
    alignas(T) byte m_storage[N * sizeof(T)];
    FiniteStackBase m_base;
};
