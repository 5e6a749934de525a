// Stacks over fixed storage: FiniteStackBase keeps elementSize-byte slots in
// storage the owner gives (it never allocates) and grows downward from the
// storage's end; FiniteStack<T, N> is the typed form with room for N elements
// inside the object. A stack belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/containers/TypedStack.h"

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
class FiniteStack : public TypedStack<T, N, FiniteStackBase> {
    static_assert(N > 0, "a stack holds at least one element");
    using Typed = TypedStack<T, N, FiniteStackBase>;

public:
    FiniteStack() : Typed([](byte* storage) { return FiniteStackBase(storage, sizeof(T), N); }) {}

    // Throws StackFull when N elements are on the stack (nothing changes),
    // or what T's constructor throws.
    template <typename... Args>
    T& Push(Args&&... args) {
        void* slot = this->m_base.Allocate(sizeof(T));
        return Typed::Construct(slot, [&] { this->m_base.Release(slot); }, std::forward<Args>(args)...);
    }
};
