// TokenTable<V>: a word-to-value table over a constant array of
// TokenTableAssociation rows, sorted in strictly increasing byte order of the
// names and ended by a row whose name is null; that last row's value is the
// default for words the table does not hold. The table views the array (which
// must outlive it) and never allocates; any thread may read it.
#pragma once

#include <cstdint>

#include "foundation/strings/ConstCString.h"
#include "foundation/bytes/ConstData.h"

template <typename V>
struct TokenTableAssociation {
    const char* name;
    V value;
};

template <typename V>
class TokenTable {
public:
    using Association = TokenTableAssociation<V>;
    // The rows up to the one whose name is null, which must exist.
    constexpr explicit TokenTable(const Association* rows)
        : m_first(rows), m_end(rows + Count(rows)), m_defaultValue(&m_end->value) {}

    // The number of rows before the null name.
    static constexpr uint32_t Count(const Association* rows) {
        uint32_t count = 0;
        while (rows[count].name) ++count;
        return count;
    }

    uint32_t GetLength() const { return static_cast<uint32_t>(m_end - m_first); }

    // The value of the row whose name equals word (case-sensitive), or null.
    const V* LookFor(ConstData word) const {
        uint32_t lo = 0;
        uint32_t hi = GetLength();
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;  // (lo + hi) / 2 without a wrap
            const int32_t order = Compare(ConstCString(m_first[mid].name), word);
            if (order == 0) return &m_first[mid].value;
            if (order > 0) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        return nullptr;
    }

    // The value found by LookFor, else the default row's value.
    const V& operator[](ConstData word) const {
        const V* found = LookFor(word);
        return found ? *found : *m_defaultValue;
    }

    const V& DefaultValue() const { return *m_defaultValue; }

    // True when every name is strictly below the next one.
    bool Sorted() const {
        for (const Association* row = m_first; row + 1 < m_end; ++row) {
            if (Compare(ConstCString(row[0].name), ConstCString(row[1].name)) >= 0) return false;
        }
        return true;
    }

private:
    const Association* m_first;
    const Association* m_end;
    const V* m_defaultValue;
};
