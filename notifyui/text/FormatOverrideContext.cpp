#include "notifyui/text/FormatOverrideContext.h"

#include "foundation/lifetime/ProcessWide.h"

FormatOverrideScope::FormatOverrideScope(const FormatOverrideSet& set, FormatOverrideContext& context)
    : m_set(set) {
    context.m_scopes.Prepend(this);
}

UStringRef<UTF8> FormatOverrideContext::Override(UStringRef<UTF8> key, UStringRef<UTF8> defaultText,
                                                 const FormatPlan*& plan) const {
    UStringRef<UTF8> value;
    for (const FormatOverrideScope* scope : m_scopes) {
        if (scope->Set().Find(key, value, plan)) return value;
    }
    plan = nullptr;
    return defaultText;
}

UStringRef<UTF8> FormatOverrideContext::Override(UStringRef<UTF8> key, UStringRef<UTF8> defaultText) const {
    const FormatPlan* plan = nullptr;
    return Override(key, defaultText, plan);
}

uint32_t FormatOverrideContext::Count() const {
    uint32_t count = 0;
    for (const FormatOverrideScope* scope : m_scopes) {
        (void)scope;
        ++count;
    }
    return count;
}

FormatOverrideContext& GlobalFormatOverrideContext() {
    static ProcessWide<FormatOverrideContext> context;
    return *context;
}
