#include "foundation/containers/FiniteStack.h"

#include <cassert>

FiniteStackBase::FiniteStackBase(void* storage, uint32_t elementSize, uint32_t count)
    : m_full(static_cast<byte*>(storage)),
      m_empty(static_cast<byte*>(storage) + static_cast<size_t>(elementSize) * count),
      m_elementSize(elementSize),
      m_depth(0),
      m_top(m_empty) {
    assert(elementSize > 0);
}

void* FiniteStackBase::Allocate([[maybe_unused]] uint32_t size) {
    assert(size == m_elementSize);
    if (m_top == m_full) throw StackFull();
    m_top -= m_elementSize;
    ++m_depth;
    return m_top;
}

void FiniteStackBase::Release([[maybe_unused]] void* p) {
    assert(m_depth > 0 && p == m_top);
    Pop(1u);
}

void FiniteStackBase::Pop(uint32_t count) {
    assert(count <= m_depth);
    m_top += static_cast<size_t>(count) * m_elementSize;
    m_depth -= count;
}
