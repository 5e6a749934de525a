// The typed face shared by FiniteStack and Stack: elements of T constructed in
// the slots of an untyped stack (Base) whose first N slots lie inside the
// object, destroyed when popped; the destructor pops everything. The typed
// stacks add only how Base is built and how a push is undone. A stack belongs
// to one thread at a time.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "foundation/bytes/ConstData.h"
#include "foundation/containers/ScopeExit.h"

template <typename T, uint32_t N, typename Base>
class TypedStack {
public:
    TypedStack(const TypedStack&) = delete;
    TypedStack& operator=(const TypedStack&) = delete;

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

protected:
    static constexpr uint32_t cStorageSize = N * sizeof(T);

    // makeBase(storage) returns the untyped stack over the cStorageSize bytes
    // of storage inside this object. Only the storage's address is taken
    // (through a function, as compilers warn of a raw field read here): its
    // bytes stay raw until a push.
    template <typename MakeBase>
    explicit TypedStack(MakeBase makeBase) : m_base(makeBase(StorageAddress())) {}
    byte* StorageAddress() { return m_storage; }
    ~TypedStack() { Pop(Depth()); }

    // Constructs the element in slot, the unit just pushed. When T's
    // constructor throws, undo() pops the slot again and the exception goes on.
    template <typename Undo, typename... Args>
    static T& Construct(void* slot, Undo undo, Args&&... args) {
        ScopeExit popSlot([&] { undo(); });
        T& element = *new (slot) T(std::forward<Args>(args)...);
        popSlot.Release();
        return element;
    }

    alignas(T) byte m_storage[cStorageSize];
    Base m_base;
};
