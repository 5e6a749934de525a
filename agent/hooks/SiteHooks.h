// InstallSiteHooks: wires the real content index, background evaluation,
// action and report managers, registration, subscription and user-interface
// code into the sites layer's hook tables (sites/SiteContentHooks.h,
// sites/SiteServiceHooks.h). The site loader's masthead reader
// (Site::SetMastheadReader (&ReadSiteMasthead), evaluation/
// SiteMastheadReading.h) is set apart from it. Agent start-up calls it once on the main thread
// before the first site is loaded; tests that need the real wiring call it
// in their set-up (under a HookOverride<SiteContentHooks> and a
// HookOverride<SiteServiceHooks> to restore the tables).
#pragma once

void InstallSiteHooks();
