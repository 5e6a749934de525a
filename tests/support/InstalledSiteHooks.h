// InstalledSiteHooks: the agent's real wiring of the sites layer's hook
// tables (InstallSiteHooks) for the lifetime of a test fixture, the tables
// as they were put back after. A fixture that holds sites declares it before
// them, so that their content files are released through the real content
// index when they go. Main thread only.
#pragma once

#include "agent/hooks/SiteHooks.h"
#include "sites/SiteContentHooks.h"
#include "sites/SiteServiceHooks.h"

namespace testsupport {

class InstalledSiteHooks {
public:
    InstalledSiteHooks() { InstallSiteHooks(); }
    InstalledSiteHooks(const InstalledSiteHooks&) = delete;
    InstalledSiteHooks& operator=(const InstalledSiteHooks&) = delete;

private:
    HookOverride<SiteContentHooks> m_content;
    HookOverride<SiteServiceHooks> m_services;
};

}  // namespace testsupport
