// The agent's three ways to subscribe a site from a masthead file: an
// ordinary site from its own masthead, and an operator site or a custom site
// from the action-site masthead. Each loads and verifies the masthead,
// subscribes the site through AddSite when no site has its URL yet, and sets
// the site's publisher repeat from the masthead's update period. Main
// thread.
#pragma once

#include <cstdint>

#include "foundation/strings/FileLocation.h"

class Masthead;
class Site;
struct InspectorSystemData;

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

// The checked load of the action-site masthead (its relevance clause judged
// by the engine; the masthead must be of the action-site type). False, with
// the refusal sent as an event message, when it does not pass.
bool LoadActionSiteMasthead(Masthead& masthead, const FileLocation& file);
// Creates or refreshes the ordinary site of the masthead (found under one of
// its retired URLs first). installedMasthead is true for the agent's own
// action-site masthead file (start-up and reset). Null when refused.
Site* AddSiteFromMasthead(const FileLocation& mastheadFile, bool installedMasthead);
// Copies the action-site masthead's URLs and action-lock values into the
// client options.
void ApplyActionSiteMasthead(const Masthead& masthead);
// Re-resolves the operator sites of the action-site masthead.
void ResolveOperatorSites();
// Whether a subscribed site's URL has this checksum (the gather-by-hash one).
bool ExistsMatchingSite(uint32_t urlChecksum);
// The engine's system-data callback: the action-lock controller; false for null.
bool GetInspectorSystemData(InspectorSystemData* data);
