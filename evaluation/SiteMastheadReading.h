// ReadSiteMasthead: the masthead reader a site load uses to check its stored
// masthead (Site::SetMastheadReader): the file is read and verified as a
// masthead (Masthead::Load, the file serving as its own location), its
// relevance evaluated on the content index's engine context (always relevant
// while no engine context is bound), and what the site keeps of it returned.
// Start-up installs it (Site::SetMastheadReader (&ReadSiteMasthead)); main
// thread only.
#pragma once

#include "foundation/strings/FileLocation.h"
#include "sites/Site.h"

// Throws what Masthead::Load throws.
SiteMastheadFacts ReadSiteMasthead(const FileLocation& mastheadFile);
