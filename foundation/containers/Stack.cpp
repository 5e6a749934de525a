#include "foundation/containers/Stack.h"

#include <algorithm>
#include <cassert>

#include "foundation/containers/ScopeExit.h"

StackBase::StackBase(Data baseSpace, uint32_t unitSize)
    : m_deepest{baseSpace.Start(), baseSpace.End(), nullptr},
      m_unitSize(unitSize),
      m_topPiece(&m_deepest),
      m_freePiece(nullptr),
      m_depth(0),
      m_top(baseSpace.End()) {
    assert(unitSize > 0 && baseSpace.Length() % unitSize == 0);
}

StackBase::~StackBase() { PopAll(); }

void* StackBase::Allocate() {
    if (m_top == m_topPiece->start) AddPiece();
    m_top -= m_unitSize;
    ++m_depth;
    return m_top;
}

void StackBase::AddPiece() {
    if (!m_freePiece) AllocatePiece();
    m_topPiece = m_freePiece;
    m_freePiece = nullptr;
    m_top = m_topPiece->end;
}

void StackBase::AllocatePiece() {
    // Twice the current piece; at least one unit, for an empty base space.
    const uint64_t size = std::max<uint64_t>(2 * PieceSize(m_topPiece), m_unitSize);
    byte* storage = static_cast<byte*>(::operator new(static_cast<size_t>(size)));
    ScopeExit freeStorage([&] { ::operator delete(storage); });
    m_freePiece = new Piece{storage, storage + size, m_topPiece};
    freeStorage.Release();
}

void StackBase::Pop() {
    assert(m_depth > 0);
    m_top += m_unitSize;
    --m_depth;
    if (m_top == m_topPiece->end) RemovePiece();
}

void StackBase::Pop(uint32_t n) {
    assert(n <= m_depth);
    if (n == m_depth) {
        PopAll();
        return;
    }
    m_depth -= n;
    uint64_t remaining = static_cast<uint64_t>(n) * m_unitSize;
    while (remaining > 0) {
        const uint64_t inPiece = static_cast<uint64_t>(m_topPiece->end - m_top);
        if (remaining < inPiece) {
            m_top += remaining;
            return;
        }
        // This piece empties; units remain below, so a piece below exists.
        remaining -= inPiece;
        m_top = m_topPiece->end;
        RemovePiece();
    }
}

void StackBase::RemovePiece() {
    ReleasePiece();
    Piece* below = m_topPiece->next;
    if (!below) return;
    m_freePiece = m_topPiece;
    m_topPiece = below;
    m_top = below->start;
}

void StackBase::PopAll() {
    m_depth = 0;
    while (m_topPiece != &m_deepest) RemovePiece();
    ReleasePiece();
    m_top = m_deepest.end;
}

void StackBase::ReleasePiece() {
    if (!m_freePiece) return;
    ::operator delete(m_freePiece->start);
    delete m_freePiece;
    m_freePiece = nullptr;
}

void* StackBase::AtDepth(uint32_t d) const {
    if (d >= m_depth) return nullptr;
    uint64_t skip = static_cast<uint64_t>(d) * m_unitSize;
    const Piece* piece = m_topPiece;
    byte* at = m_top;
    // Every piece below the top one is full.
    while (skip >= static_cast<uint64_t>(piece->end - at)) {
        skip -= static_cast<uint64_t>(piece->end - at);
        piece = piece->next;
        at = piece->start;
    }
    return at + skip;
}
