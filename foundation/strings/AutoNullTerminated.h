// AutoNullTerminated<Unit>: a NUL-terminated text {text, owned}; owned is the
// copy it frees, null when the text lies in memory it does not own.
// MakeNullTerminatedString gives one for a view, copying only when the view
// is not marked NUL-terminated. Belongs to one thread at a time.
#pragma once

#include <cstring>
#include <utility>

#include "foundation/containers/SizedAutoArray.h"
#include "foundation/text/UStringRef.h"

template <typename Unit>
class AutoNullTerminated {
public:
    // The static empty text: nothing owned.
    static const Unit EmptyString[1];

    AutoNullTerminated(const Unit* text, Unit* owned) : m_text(text), m_owned(owned) {}
    AutoNullTerminated(AutoNullTerminated&& other) noexcept
        : m_text(std::exchange(other.m_text, EmptyString)), m_owned(std::exchange(other.m_owned, nullptr)) {}
    AutoNullTerminated(const AutoNullTerminated&) = delete;
    AutoNullTerminated& operator=(const AutoNullTerminated&) = delete;
    ~AutoNullTerminated() { delete[] m_owned; }

    const Unit* Text() const { return m_text; }
    bool OwnsCopy() const { return m_owned != nullptr; }

private:
    const Unit* m_text;
    Unit* m_owned;
};

template <typename Unit>
const Unit AutoNullTerminated<Unit>::EmptyString[1] = {0};

// A marked view is used in place; a non-empty unmarked view is copied into a
// new buffer ending in 0 (throws std::bad_alloc); an empty unmarked view
// gives the static empty text.
template <typename E>
AutoNullTerminated<typename E::Unit> MakeNullTerminatedString(UStringRef<E> text) {
    using Unit = typename E::Unit;
    if (text.nullTerminated) return AutoNullTerminated<Unit>(text.begin, nullptr);
    if (text.IsEmpty()) return AutoNullTerminated<Unit>(AutoNullTerminated<Unit>::EmptyString, nullptr);
    const uint32_t length = text.Length();
    if (length == UINT32_MAX) throw std::bad_alloc();
    SizedAutoArray<Unit> copy = CreateArray<Unit>(length + 1);
    std::memcpy(copy.Begin(), text.begin, length * sizeof(Unit));
    copy.Begin()[length] = 0;
    Unit* owned = copy.Release();
    return AutoNullTerminated<Unit>(owned, owned);
}
