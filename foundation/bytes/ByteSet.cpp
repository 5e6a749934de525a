#include "foundation/bytes/ByteSet.h"

#include "foundation/lifetime/ProcessWide.h"

const ByteSet& ByteSet::All() {
    static ProcessWide<const ByteSet> all{ByteSet().AddAll()};
    return *all;
}

const ByteSet& ByteSet::None() {
    static ProcessWide<const ByteSet> none;
    return *none;
}

bool ByteSet::ContainsAll(ConstData data) const {
    for (uint32_t i = 0; i < data.Length(); ++i)
        if (!Contains(data[i])) return false;
    return true;
}

ByteSet& ByteSet::Add(ConstData members) {
    for (uint32_t i = 0; i < members.Length(); ++i) Add(members[i]);
    return *this;
}

uint32_t ByteSet::Count() const {
    uint32_t count = 0;
    for (uint32_t word : m_words) count += static_cast<uint32_t>(__builtin_popcount(word));
    return count;
}
