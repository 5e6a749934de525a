// The agent's wiring of the storage layout's site naming
// (runtime/storage/SiteNamingHooks.h) to the site registry (SiteMapHolder)
// and the masthead URL. Called once at start-up on the main thread, before
// any site is subscribed; tests that make site names against registered
// sites call it in their set-up (under a HookOverride<SiteNamingHooks>).
#pragma once

// Fills SiteNamingHooks::The() with the real site registry.
void InstallSiteNamingHooks();
