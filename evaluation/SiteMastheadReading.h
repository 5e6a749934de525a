// ReadSiteMasthead: the masthead reader a site load uses to check its stored
// masthead (SiteContentHooks::ReadMasthead): the file is read and verified as a
// masthead (Masthead::Load, the file serving as its own location), its
// relevance evaluated on the content index's engine context (always relevant
// while no engine context is bound), and what the site keeps of it returned.
// Start-up installs it (InstallSiteMastheadReader, agent/hooks/SiteHooks.h);
// main thread only.
#pragma once

#include <memory>

#include "formats/mime/GuardReceiverBase.h"
#include "foundation/strings/FileLocation.h"
#include "sites/Site.h"

class Masthead;

// Throws what Masthead::Load throws.
SiteMastheadFacts ReadSiteMasthead(const FileLocation& mastheadFile);

// What a site keeps of a loaded masthead.
SiteMastheadFacts SiteMastheadFactsOf(const Masthead& masthead);

// The guard that judges a masthead's relevance clause: a GuardReceiver on
// the content index's engine context, or, while none is bound, a
// GuardReceiverBase (every masthead relevant). Owned by the caller, who
// lets it go right after the load so its compiled expression goes too.
std::unique_ptr<GuardReceiverBase> MakeMastheadGuard();
