// ReportingHooks: what reporting asks of agent control, which lies above it:
// whether the registration server accepts encrypted uploads, and whether it
// takes analysis activations. One process-wide table of function pointers;
// agent start-up fills it in (InstallReportingHooks, agent/ReportingHooks.h).
// Until then the server is taken for one that accepts neither (false). Filled on the main
// thread before the service loop and read there afterwards; a test that
// replaces entries puts them back with a ReportingHooksOverride.
#pragma once

struct ReportingHooks {
    // The registration server's version accepts encrypted reports and archives.
    bool (*IsEncryptionCompatible)();
    // The registration server's version takes analysis activations.
    bool (*IsActivationsCompatible)();

    // The table reporting calls; modifiable by start-up and tests.
    static ReportingHooks& The();
    // The table of a process whose start-up has filled nothing in.
    static const ReportingHooks& Defaults();
};

// Scope guard for tests: remembers the whole table and puts it back when it
// goes, so hooks a test installed cannot leak into the next one.
class ReportingHooksOverride {
public:
    ReportingHooksOverride() : m_saved(ReportingHooks::The()) {}
    ~ReportingHooksOverride() { ReportingHooks::The() = m_saved; }
    ReportingHooksOverride(const ReportingHooksOverride&) = delete;
    ReportingHooksOverride& operator=(const ReportingHooksOverride&) = delete;

    ReportingHooks& Hooks() { return ReportingHooks::The(); }

private:
    ReportingHooks m_saved;
};
