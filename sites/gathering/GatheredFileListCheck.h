// The checks the gather manager runs while a site's new file list is
// applied, after every listed file is staged and before anything is merged:
// the action-site epoch (a changed epoch resets the client) and the
// protection of the running action's content. And the notifier that tells
// the action and report managers of action items a merge found gone. Main
// thread.
#pragma once

#include "transport/http/TransportStatus.h"

class Site;
class STDFileList;

// The epoch file the master action site publishes.
inline constexpr char cActionSiteEpochFile[] = "ActionSiteEpoch.txt";
// The global option holding the epoch last seen.
inline constexpr char cActionSiteEpochOption[] = "ActionSiteEpoch";

// Success for a site that is no action site. For an action site: the epoch
// check (master action site only); a new version is told to the event log
// and the evaluation pacing; then, when the running action's item belongs
// to this site: a staged copy of its content file that still holds the
// action puts the gather off (code 20 "Active action prevents gather.",
// SiteServiceHooks::GatherAfterAction); a staged copy without it, or a content
// file the new list drops, stops the action. Otherwise the action manager
// is asked to scan for high-priority actions, and the result is success.
TransportStatus CheckGatheredFileList(const STDFileList& list, Site& site);

// Reads the first line (up to 64 bytes, up to the first CR or LF) of
// "ActionSiteEpoch.txt" in the site's gather directory and compares it with
// the stored ActionSiteEpoch ignoring ASCII case. A stored epoch that
// differs resets the client (soft reset pending, relay selection forced,
// computer id and registration count 0, logged "Action site epoch changed,
// starting client reset"); a missing or changed one is stored. A file or
// option that cannot be read changes nothing. In every case the property
// manager then drops the stored global results that a revised
// "columns_qid" makes obsolete. True when the epoch changed.
bool CheckActionSiteEpoch(const Site& site);

// SiteServiceHooks::NotifyActionDeleted: once wired, the action manager's
// NotifyDeletionAction, then the report manager's.
void NotifyActionDeleted(unsigned long long actionId, const Site& site);
