#include "runtime/threads/ReferenceCounterPL.h"

ReferenceCounterPL::ReferenceCounterPL(const ReferenceCounterPL& other) {
    if (!other.m_count) other.m_count = new uint32_t(1);
    m_count = other.m_count;
    ++*m_count;
}

ReferenceCounterPL::~ReferenceCounterPL() {
    if (!m_count) return;
    if (--*m_count == 0) delete m_count;
}

void ReferenceCounterPL::ShareWith(const ReferenceCounterPL& other) {
    if (this == &other || (m_count && m_count == other.m_count)) return;
    if (m_count && --*m_count == 0) delete m_count;
    if (!other.m_count) other.m_count = new uint32_t(1);
    m_count = other.m_count;
    ++*m_count;
}
