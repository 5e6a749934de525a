// LogSyncResult: the client-log and event lines that report how one
// synchronisation of a site ended, written by the gather manager after each
// Gather::SyncSite. Main thread; never throws (as the logs).
#pragma once

#include <string>

#include "transport/http/TransportStatus.h"

class Site;

// "Successful Synchronization with KesSite (version <v>) - '<gather URL>'"
// (v: the site's many-part version without trailing zero parts, or its
// version number when that is empty), or "FAILED to Synchronize - <code's
// text>" followed by " - <detail>" when the status has one.
std::string SyncResultText(const Site& site, const TransportStatus& status, const char* gatherURL);
// The text with Log::MakeEntry for the site and EMsg::SiteSynchronization.
void LogSyncResult(const Site& site, const TransportStatus& status, const char* gatherURL);
