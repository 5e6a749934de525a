#include "foundation/containers/ExtensibleArray.h"

#include <bit>
#include <cassert>

ExtensibleArrayBase::ExtensibleArrayBase(uint32_t elementSize, Data initialSection)
    : m_elementSize(elementSize), m_initialSize(initialSection.Length()), m_length(0), m_sections{} {
    assert(elementSize > 0 && initialSection.Start() != nullptr && m_initialSize > 0 &&
           m_initialSize % elementSize == 0);
    m_sections[0] = initialSection.Start();
}

ExtensibleArrayBase::~ExtensibleArrayBase() { FreeSectionsAbove(0); }

uint32_t ExtensibleArrayBase::SectionNumber(uint32_t byteOffset) const {
    // 64 bits: with an initial size of 1 the sum can reach 2^32.
    uint64_t sectionsFromStart = static_cast<uint64_t>(byteOffset / m_initialSize) + 1;
    return static_cast<uint32_t>(std::bit_width(sectionsFromStart) - 1);
}

uint32_t ExtensibleArrayBase::Remainder(uint32_t byteOffset, uint32_t section) const {
    return static_cast<uint32_t>(byteOffset + static_cast<uint64_t>(m_initialSize) - SectionSize(section));
}

void* ExtensibleArrayBase::Slot(uint32_t i) {
    assert(i < m_length);
    uint32_t offset = i * m_elementSize;
    uint32_t n = SectionNumber(offset);
    return static_cast<byte*>(m_sections[n]) + Remainder(offset, n);
}

void* ExtensibleArrayBase::Allocate([[maybe_unused]] uint32_t size) {
    assert(size == m_elementSize);
    // Every element's byte offset, and the end of the last one, must fit in
    // 32 bits, and the sections hold initialSize * (2^24 - 1) bytes in all.
    const uint64_t offset = static_cast<uint64_t>(m_length) * m_elementSize;
    const uint64_t capacity = static_cast<uint64_t>(m_initialSize) * ((uint64_t{1} << cSectionCount) - 1);
    if (offset + m_elementSize > capacity || offset + m_elementSize > UINT32_MAX) throw std::bad_alloc();

    const uint32_t byteOffset = static_cast<uint32_t>(offset);
    const uint32_t n = SectionNumber(byteOffset);
    if (!m_sections[n]) m_sections[n] = ::operator new(static_cast<size_t>(SectionSize(n)));
    ++m_length;
    return static_cast<byte*>(m_sections[n]) + Remainder(byteOffset, n);
}

void ExtensibleArrayBase::Release(uint32_t count) {
    assert(count <= m_length);
    m_length -= count;
    const uint64_t remaining = static_cast<uint64_t>(m_length) * m_elementSize;
    // Past 2^31 bytes twice the size no longer fits an offset: keep everything.
    if (remaining >= (uint64_t{1} << 31)) return;
    FreeSectionsAbove(SectionNumber(static_cast<uint32_t>(2 * remaining)));
}

void ExtensibleArrayBase::Release([[maybe_unused]] void* p) {
    assert(m_length > 0 && p == Slot(m_length - 1));
    Release(1u);
}

void ExtensibleArrayBase::ReleaseAll() {
    m_length = 0;
    FreeSectionsAbove(0);
}

void ExtensibleArrayBase::FreeSectionsAbove(uint32_t n) {
    // Sections are allocated in order, so the first null one ends the run.
    for (uint32_t k = n + 1; k < cSectionCount && m_sections[k]; ++k) {
        ::operator delete(m_sections[k]);
        m_sections[k] = nullptr;
    }
}
