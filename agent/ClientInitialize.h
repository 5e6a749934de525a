// Start-up's two heavy steps: Initialize (engine, inspectors, storage, the
// revocation store, the site registry and the action site) and
// InitializeClientUI (the UI cache and the I/O manager). Main thread.
#pragma once

class Site;

// True when the agent can run; on false a stop reason is set on run control.
bool Initialize();
// Rebuilds the UI cache from "Reference" and "__UISupport", pre-evaluates the
// two dashboard pages and starts the I/O manager once with the UI settings.
void InitializeClientUI(Site* actionSite, bool noServiceContext, bool secondFlag);
// Sets the character-type locale from the action-locale settings.
void ApplyActionLocale();
