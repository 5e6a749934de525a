// FormatOverrideContext: the translation sets in force, the one added last
// asked first; a key no set holds keeps its default text. The scopes are
// linked into the context and leave it when they end; the context owns none
// of them. GlobalFormatOverrideContext is the process-wide one, made empty on
// first use and emptied at exit. Main thread only; no lock.
#pragma once

#include "foundation/containers/LinkedList.h"
#include "notifyui/text/FormatOverrideScope.h"

class FormatOverrideContext {
public:
    FormatOverrideContext() = default;
    FormatOverrideContext(const FormatOverrideContext&) = delete;
    FormatOverrideContext& operator=(const FormatOverrideContext&) = delete;

    // The first scope's value of key, else the next scope's, else
    // defaultText. Throws nothing.
    UStringRef<UTF8> Override(UStringRef<UTF8> key, UStringRef<UTF8> defaultText) const;
    // The same, with the plan of the value found (FormatOverrideSet::Find);
    // null for defaultText.
    UStringRef<UTF8> Override(UStringRef<UTF8> key, UStringRef<UTF8> defaultText, const FormatPlan*& plan) const;

    // The number of scopes in force.
    uint32_t Count() const;

private:
    friend class FormatOverrideScope;
    LinkedList<FormatOverrideScope> m_scopes;
};

FormatOverrideContext& GlobalFormatOverrideContext();
