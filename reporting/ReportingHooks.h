// ReportingHooks: what reporting asks of agent control, which lies above it:
// whether the registration server accepts encrypted uploads, and whether it
// takes analysis activations. One process-wide table of function pointers;
// agent start-up fills it in (InstallReportingHooks, agent/hooks/ReportingHooks.h).
// Until then the server is taken for one that accepts neither (false). Filled on the main
// thread before the service loop and read there afterwards; a test that
// replaces entries puts them back with a HookOverride<ReportingHooks>.
#pragma once

#include "foundation/hooks/HookTable.h"

struct ReportingHooks {
    // The registration server's version accepts encrypted reports and archives.
    bool (*IsEncryptionCompatible)();
    // The registration server's version takes analysis activations.
    bool (*IsActivationsCompatible)();

    // The hook table's thread rule, defaults and process-wide instance
    // (foundation/hooks/HookTable.h).
    static constexpr HookThreads cThreads = HookThreads::cMainThreadOnly;
    static const ReportingHooks cDefaults;
    static ReportingHooks& The() { return HookTable<ReportingHooks>::The(); }
    static const ReportingHooks& Defaults() { return cDefaults; }
};
