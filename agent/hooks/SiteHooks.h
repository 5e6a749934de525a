// InstallSiteHooks: wires the real content index, background evaluation,
// action and report managers, registration, subscription and user-interface
// code into the sites layer's hook tables (sites/SiteContentHooks.h,
// sites/SiteServiceHooks.h), all but the site loader's masthead reader.
// InstallSiteMastheadReader wires that one (ReadSiteMasthead,
// evaluation/SiteMastheadReading.h), apart, because a test of the real
// wiring writes sites without signed mastheads. Agent start-up calls both
// once on the main thread before the first site is loaded; tests that need
// the real wiring call them in their set-up (under a
// HookOverride<SiteContentHooks> and a HookOverride<SiteServiceHooks> to
// restore the tables).
#pragma once

void InstallSiteHooks();
void InstallSiteMastheadReader();
