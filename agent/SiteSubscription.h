// The agent's three ways to subscribe a site from a masthead file: an
// ordinary site from its own masthead, and an operator site or a custom site
// from the action-site masthead. Each loads and verifies the masthead,
// subscribes the site through AddSite when no site has its URL yet, and sets
// the site's publisher repeat from the masthead's update period. Main
// thread.
#pragma once

#include <cstdint>

#include "foundation/strings/FileLocation.h"

class Site;

// The new site, or null when the masthead does not load, is not authorized,
// or a site with its URL exists. An ordinary site keeps a copy of its
// masthead as "Masthead" in its local directory (the masthead gathering
// verifies its file lists against). Never throws a DebuggableException.
Site* AddSiteFromMasthead(const FileLocation& mastheadFile);
// The same for the site of the operator named operatorName whose sequence
// number is sequenceNumber, made from the action-site masthead.
Site* AddOperatorSiteFromMasthead(const FileLocation& actionMastheadFile, const char* operatorName,
                                  unsigned long sequenceNumber);
// The same for the custom site named name, made from the action-site masthead.
Site* AddCustomSiteFromMasthead(const FileLocation& actionMastheadFile, const char* name);
