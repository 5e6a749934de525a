// The agent's wiring of the client log (runtime/logs/ClientLogHooks.h) to
// the sites and content items its entries name. Called once at start-up on
// the main thread, before anything logs about a site or an item; tests that
// want the log to name real sites and items call it in their set-up (under
// a HookOverride<ClientLogHooks>).
#pragma once

// Fills ClientLogHooks::The() with the real sites and the message cache.
void InstallClientLogHooks();
