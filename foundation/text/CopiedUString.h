// CopiedUString<E>: an owned copy of a text that copies deeply, for values
// that must be copied around (the targets of UStringReceiver). Its view is
// NUL-terminated. MakeUString turns it into an AutoUString. A plain value.
#pragma once

#include <vector>

#include "foundation/text/AutoUString.h"

template <typename E>
class CopiedUString {
public:
    using Unit = typename E::Unit;

    CopiedUString() : m_units(1, Unit(0)) {}
    explicit CopiedUString(UStringRef<E> text) : m_units(text.begin, text.end) { m_units.push_back(Unit(0)); }

    uint32_t Length() const { return static_cast<uint32_t>(m_units.size() - 1); }
    bool IsEmpty() const { return m_units.size() == 1; }
    UStringRef<E> Ref() const {
        return UStringRef<E>{m_units.data(), m_units.data() + m_units.size() - 1, true};
    }

private:
    std::vector<Unit> m_units;  // the text and a 0
};

template <typename E>
AutoUString<E> MakeUString(const CopiedUString<E>& text) {
    return MakeUString<E>(text.Ref());
}

template <typename E>
UStringRef<E> EncodingCastOf(EncodingCastTo<UStringRef<E>>, const CopiedUString<E>& text) {
    return text.Ref();
}
