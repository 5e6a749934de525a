/*
 * Builds the report once and hands the same string to the site's log and to the event, so the two
 * cannot differ.
 */
#include "sites/gathering/LogSyncResult.h"

#include "foundation/languages/ManyVersionToText.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "sites/Site.h"

std::string SyncResultText(const Site& site, const TransportStatus& status, const char* gatherURL) {
    if (status.GetSuccess()) {
        const auto parts = ManyVersionToText(WithoutTrailingZeroes(site.GetManyVersion()));
        std::string version = parts.String();
        // When trimming the zero parts leaves no text, the plain version number stands in.
        if (version.empty()) version = std::to_string(site.GetVersion());
        // A null gatherURL prints as '', since a std::string must not be built from a null
        // pointer.
        return "Successful Synchronization with KesSite (version " + version + ") - '" +
               std::string(gatherURL ? gatherURL : "") + "'";
    }
    std::string text = std::string("FAILED to Synchronize - ") + status.TransportStatusCodeAsText();
    if (!status.TransportStatusHelperText().IsEmpty()) text += std::string(" - ") + status.TransportStatusHelperText().CString();
    return text;
}

void LogSyncResult(const Site& site, const TransportStatus& status, const char* gatherURL) {
    const std::string text = SyncResultText(site, status, gatherURL);
    Log::MakeEntry(site, text.c_str());
    EMsg::SiteSynchronization(site.Name().CString(), text.c_str());
}
