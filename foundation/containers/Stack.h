// A stack that grows piece by piece and never moves an element: StackBase
// starts in base space the owner gives and adds heap pieces, each twice the
// size of the one below it, when the current piece is full; one emptied heap
// piece is kept for reuse so that pushes and pops at a piece boundary do not
// allocate each time. Stack<T, N> is the typed form with room for N elements
// inside the object. A stack belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "foundation/bytes/ConstData.h"
#include "foundation/containers/TypedStack.h"

class StackBase {
public:
    // Storage of one piece; filled from its end downward. next is the piece below.
    struct Piece {
        byte* start;
        byte* end;
        Piece* next;
    };

    // An empty stack of unitSize-byte units whose first piece is the base
    // space (kept by the owner; its length a multiple of unitSize).
    StackBase(Data baseSpace, uint32_t unitSize);
    // PopAll.
    ~StackBase();
    StackBase(const StackBase&) = delete;
    StackBase& operator=(const StackBase&) = delete;

    // Pushes one unit and returns its address. Never throws StackFull; only
    // a failing allocation (std::bad_alloc) can stop it, changing nothing.
    void* Allocate();
    // Pops one unit (the stack must not be empty).
    void Pop();
    // Pops n units (n at most the depth), removing every piece passed.
    void Pop(uint32_t n);
    // Depth 0, top at the end of the base space, no heap piece left.
    void PopAll();

    // The unit d below the top (0 is the newest); null when d is not below the depth.
    void* AtDepth(uint32_t d) const;
    void* Top() const { return m_depth ? m_top : nullptr; }
    uint32_t Depth() const { return m_depth; }
    bool IsEmpty() const { return m_depth == 0; }
    uint32_t UnitSize() const { return m_unitSize; }

    // For inspection: the current piece and the cached free one (may be null).
    const Piece* TopPiece() const { return m_topPiece; }
    const Piece* FreePiece() const { return m_freePiece; }
    const Piece* BasePiece() const { return &m_deepest; }

private:
    void AddPiece();
    void AllocatePiece();
    void RemovePiece();
    void ReleasePiece();
    static uint64_t PieceSize(const Piece* piece) { return static_cast<uint64_t>(piece->end - piece->start); }

    Piece m_deepest;
    uint32_t m_unitSize;
    Piece* m_topPiece;
    Piece* m_freePiece;
    uint32_t m_depth;
    byte* m_top;
};

// The typed stack: elements are constructed in the pushed unit and destroyed
// when popped; the destructor pops everything.
template <typename T, uint32_t N>
class Stack : public TypedStack<T, N, StackBase> {
    static_assert(N > 0, "the base space holds at least one element");
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "heap pieces are aligned for ordinary types only");
    using Typed = TypedStack<T, N, StackBase>;

public:
    Stack() : Typed([](byte* storage) { return StackBase(Data(storage, Typed::cStorageSize), sizeof(T)); }) {}

    // Throws std::bad_alloc or what T's constructor throws; then nothing changes.
    template <typename... Args>
    T& Push(Args&&... args) {
        void* slot = this->m_base.Allocate();
        return Typed::Construct(slot, [this] { this->m_base.Pop(); }, std::forward<Args>(args)...);
    }
};
