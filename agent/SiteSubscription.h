// The agent's ways to turn a masthead file into a subscribed site: the
// checked load of the action-site masthead; the creation or refresh of an
// ordinary site (the action site above all) from its own masthead; an
// operator site or a custom site from the action-site masthead; the
// action-site masthead's settings copied into the client options; the
// operator sites resolved again; a site looked up by its URL checksum; and
// the engine's system-data callback. Every refusal of a masthead is sent as
// an event message (EMsg) and answered with false or null; the callers
// decide what follows. Sites are owned by Site::list. Main thread.
#pragma once

#include <cstdint>

#include "foundation/strings/FileLocation.h"

class Masthead;
class Site;
struct InspectorSystemData;

// Loads the masthead (its relevance clause judged by the engine on the
// content index's context) and checks it: the version it was written for,
// its load state, a site URL, its relevance and the action-site type. False,
// with the refusal sent as an event message, when it does not pass. Never
// throws.
bool LoadActionSiteMasthead(Masthead& masthead, const FileLocation& file);

// Creates or refreshes the ordinary site of the masthead in mastheadFile,
// which must pass the checks of LoadActionSiteMasthead but the type. The site
// is looked for under the masthead's retired URLs first, then under its own.
// A new site keeps a copy of the masthead (main and alternate masthead files
// of its local directory), is authorized, repeats at the masthead's update
// period and raises the pool's site-change flag; a second action site is
// refused. A found site is refreshed: masthead copy, URL (so a site that
// moved keeps its directory), masthead text and period. installedMasthead
// is true when mastheadFile is the agent's own action-site masthead file
// (start-up and reset): then, or whenever the site is the master action
// site, the masthead's settings go into the client options and the operator
// sites are brought in line; a master action site refreshed from another
// file first has that file copied over the agent's masthead file and the
// FIPS decision refreshed. Null when refused. Creating never throws (a file
// failure is reported by kind and the new site deleted again); refreshing a
// found site throws the file layer's exceptions.
Site* AddSiteFromMasthead(const FileLocation& mastheadFile, bool installedMasthead);

// The site of the operator named operatorName whose sequence number is
// sequenceNumber, made from the action-site masthead; its relevance clause
// is not judged. A site that exists with the operator's URL is returned
// untouched. Null when refused. Never throws a DebuggableException.
Site* AddOperatorSiteFromMasthead(const FileLocation& actionMastheadFile, const char* operatorName,
                                  unsigned long sequenceNumber);
// The same for the custom site named name.
Site* AddCustomSiteFromMasthead(const FileLocation& actionMastheadFile, const char* name);

// Copies the action-site masthead's registration, report and mirror URLs
// and its action-lock values (omitted sites, controller, initial value) into
// the client options.
void ApplyActionSiteMasthead(const Masthead& masthead);
// With an action site: the operator sites of the agent's action-site
// masthead resolved against the action site's URL; else nothing. Throws
// what MastheadOperatorSetManager::ResolveOperatorSites throws.
void ResolveOperatorSites();
// Whether a subscribed site's URL has this checksum (the one the
// gather-by-hash commands name sites by).
bool ExistsMatchingSite(uint32_t urlChecksum);
// The engine's system-data callback: stores the action-lock controller;
// false for a null record.
bool GetInspectorSystemData(InspectorSystemData* data);
