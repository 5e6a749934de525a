// ActionDistributionHooks: the random numbers that spread the start of
// distributed actions over their distribution period, which the UI link
// above the actions draws (UIConnect::GetRandomNumber, a minimal-standard
// generator seeded from the site). One process-wide table of function
// pointers; agent start-up fills it in (InstallActionDistributionHooks,
// agent/ActionDistributionHooks.h). Until then the draw answers 0: no delay,
// the action starts at once, as without distribution. Filled on the main
// thread before the service loop and read there afterwards; a test that
// replaces the entry puts it back with an ActionDistributionHooksOverride.
#pragma once

#include <cstdint>

class Site;

struct ActionDistributionHooks {
    // A number from 1 to 2^31 - 2, drawn for an action of the site.
    uint32_t (*GetRandomNumber)(const Site& site);

    // The table the evaluators call; modifiable by start-up and tests.
    static ActionDistributionHooks& The();
    // The table of a process whose start-up has filled nothing in.
    static const ActionDistributionHooks& Defaults();
};

// Scope guard for tests: remembers the table and puts it back when it goes.
class ActionDistributionHooksOverride {
public:
    ActionDistributionHooksOverride() : m_saved(ActionDistributionHooks::The()) {}
    ~ActionDistributionHooksOverride() { ActionDistributionHooks::The() = m_saved; }
    ActionDistributionHooksOverride(const ActionDistributionHooksOverride&) = delete;
    ActionDistributionHooksOverride& operator=(const ActionDistributionHooksOverride&) = delete;

    ActionDistributionHooks& Hooks() { return ActionDistributionHooks::The(); }

private:
    ActionDistributionHooks m_saved;
};
