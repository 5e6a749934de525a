// ActionData: the record of one action while the agent decides whether to run
// it: the values of its action part's header fields (read by
// ActionFieldReceiver) or of the item's group headers copied in their place,
// the state code and flag of the evaluation, and the texts and tables the
// running action is built from. Fixed-capacity text fields keep the first
// bytes of a longer value; owned texts keep all of it. Every field starts
// empty (0, false, empty, null).
//
// Owned by its creator (one per ActionManager::TakeAction): it owns the
// parameter table until it hands it to the running action; m_site is not
// owned. Header values are kept as received (not trimmed or decoded). Not
// copyable. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "actions/downloads/DownloadConfiguration.h"
#include "actions/downloads/DownloadList.h"
#include "actions/items/ActionParameterTable.h"
#include "foundation/bytes/BufferOfCapacity.h"
#include "foundation/containers/AutoPtr.h"
#include "foundation/strings/Stringy.h"
#include "formats/mime/MIMEType.h"

class Site;

class ActionData {
public:
    // Capacities of the fixed text fields.
    static constexpr uint32_t cSiteContextCapacity = 1024;
    static constexpr uint32_t cKestleContextCapacity = 40;
    static constexpr uint32_t cRequiresDownloadsCapacity = 40;
    static constexpr uint32_t cUi1Capacity = 32;
    static constexpr uint32_t cDistributionPeriodCapacity = 40;
    static constexpr uint32_t cProgressTitleCapacity = 1024;
    static constexpr uint32_t cProgressTextCapacity = 4096;
    static constexpr uint32_t cPostActionShutdownCapacity = 40;
    static constexpr uint32_t cPostMessageTitleCapacity = 1024;
    static constexpr uint32_t cPostMessageTextCapacity = 4096;
    static constexpr uint32_t cDeadlineToRunCapacity = 256;

    // The most "activate-when" clauses counted in m_stateCode while the
    // header is read; later ones are still evaluated.
    static constexpr uint8_t cMaxClauseCount = 200;

    ActionData();
    ~ActionData();
    ActionData(const ActionData&) = delete;
    ActionData& operator=(const ActionData&) = delete;

    // Offset of the action part's body, counted from the start of the bytes
    // the reader was fed.
    uint32_t m_bodyStart = 0;
    // Where the action part ended (the body start until its end is read).
    uint32_t m_itemEnd = 0;
    // The part's "content-type"; text/plain when it has none.
    MIMEType m_contentType;
    // The action state code; while the header is read, the number of
    // "activate-when" clauses taken (at most cMaxClauseCount).
    uint8_t m_stateCode = 0;
    // A state code is set; while the header is read, a clause was false.
    uint8_t m_stateSet = 0;
    // "action-ui-1" was parsed, and its three flags.
    uint8_t m_uiGiven = 0;
    uint8_t m_uiRequireUser = 0;
    uint8_t m_uiPreview = 0;
    uint8_t m_uiCancellable = 0;
    // The item's description part.
    std::string m_description;
    // "site-context": the URL of the action's site.
    BufferOfCapacity<cSiteContextCapacity> m_siteContext;
    // "kestle-context": the origin item's id as decimal text.
    BufferOfCapacity<cKestleContextCapacity> m_kestleContext;
    // "action-requires-downloads" ("1": the action needs downloads).
    BufferOfCapacity<cRequiresDownloadsCapacity> m_requiresDownloads;
    // "action-ui-1": the three user-interface flags as text.
    BufferOfCapacity<cUi1Capacity> m_ui1;
    // "action-distribution-period": minutes as decimal text.
    BufferOfCapacity<cDistributionPeriodCapacity> m_distributionPeriod;
    uint32_t m_allowPostponeSeconds = 0;  // "action-ui-allow-postpone-seconds"
    uint32_t m_autorunSeconds = 0;        // "action-ui-autorun-seconds"
    BufferOfCapacity<cProgressTitleCapacity> m_progressTitle;  // "action-ui-progress-title"
    BufferOfCapacity<cProgressTextCapacity> m_progressText;    // "action-ui-progress-text"
    // "post-action-shutdown": a restart or shutdown command line.
    BufferOfCapacity<cPostActionShutdownCapacity> m_postActionShutdown;
    // "post-action-ui-shutdown-allow-cancel" (1: the user may cancel).
    uint32_t m_shutdownAllowCancel = 0;
    uint32_t m_shutdownPostponeSeconds = 0;  // "post-action-ui-shutdown-postpone-seconds"
    BufferOfCapacity<cPostMessageTitleCapacity> m_postMessageTitle;  // "post-action-ui-message-title"
    BufferOfCapacity<cPostMessageTextCapacity> m_postMessageText;    // "post-action-ui-message-text"
    std::string m_uiName;        // "action-ui-name"
    std::string m_endUserGroup;  // "action-ui-end-user-group"
    // "action-ui-deadline-to-run": a date and time as text.
    BufferOfCapacity<cDeadlineToRunCapacity> m_deadlineToRun;
    std::string m_offerCategory;        // the offer's category (group header "offer-ui-category")
    std::string m_offerHtml;            // the offer's description (group header "offer-ui-html")
    std::string m_shortDescription;     // "action-ui-short-description"
    std::string m_confirmationMessage;  // "action-ui-confirmation-message"
    // "action-ui-request-save" (1: ask the user to save work).
    uint32_t m_requestSave = 0;
    // "action-ui-remote-consoles" (1: show on remote consoles too).
    uint32_t m_remoteConsoles = 0;
    // The action may run without a user answering; it needs a logged-in user.
    uint8_t m_runWithoutUser = 0;
    uint8_t m_requireUser = 0;
    // "trivial-action" is 1.
    uint8_t m_trivial = 0;
    // "locking-exempt" ("1": exempt from the action lock).
    std::string m_lockingExempt;
    // The action's parameters; made by the owner, owned until handed to the
    // running action. Null until then.
    AutoPtr<ActionParameterTable> m_parameters;
    // The action's downloads and where they come from.
    DownloadList m_downloads;
    DownloadConfiguration m_downloadConfiguration;
    // The item's subject.
    Stringy m_subject;
    // "kestle-context" read as a decimal 64-bit number.
    uint64_t m_originId = 0;
    // The subscribed site whose URL is "site-context" (not owned).
    Site* m_site = nullptr;
    // The action script (the action part's body).
    std::string m_script;
};
