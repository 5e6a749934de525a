// Start-up's two heavy steps: Initialize (engine, inspectors, storage, the
// revocation store, the site registry and the action site) and
// InitializeClientUI (the UI cache and the I/O manager). Main thread.
#pragma once

class Site;

// True when the agent can run; on false a stop reason is set on run control
// (17 to 25). Read errors of the revocation store are only counted, and an
// unreadable ordinary site only reported. What the making of the caches,
// the managers and the operator and custom sites throws passes on (the
// caller's stop reason 7).
bool Initialize();
// Rebuilds the UI cache from "Reference" and "__UISupport", pre-evaluates the
// two dashboard pages and starts the I/O manager once with the UI settings.
void InitializeClientUI(Site* actionSite, bool noServiceContext, bool secondFlag);
// Sets the character-type locale from the action-locale settings: the
// configured locale, or the environment's when none is configured; nothing
// when the action locale is disabled.
void ApplyActionLocale();
