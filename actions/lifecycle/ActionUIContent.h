// ActionUIContent: what the action manager puts into the records it posts
// to the notification program through the UI link, in the action layer's
// own terms. The UI link's records (uilink/UIOfferData.h and the others)
// carry these values unchanged and add what only the UI link fills in (the
// user's answer, the answering user's name). Plain values; any thread, as
// the records move between threads whole.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/time/Instant.h"
#include "foundation/time/TimeObject.h"

// An offer the user may accept.
struct ActionOfferContent {
    uint64_t id = 0;
    std::string title;
    std::string category;
    // The offer's HTML page.
    std::string description;
    // The user groups the offer is for; empty means every user.
    std::string groupList;
    // Whether sessions other than local ones may see it.
    bool includeRemoteUsers = false;
};

// An action that needs the user (an action request, a restart or shutdown
// request, or the end-user-group question whether an applicable UI is up).
// The comments say what the action manager puts in each field.
struct ActionRequestContent {
    // The action runs (or the computer restarts) without waiting for the
    // user once the time is up.
    bool forceRun = false;
    bool cancellable = false;
    bool hasPreview = false;
    bool requestSave = false;
    // The remote-consoles flag.
    bool includeRemoteUsers = false;
    // The action may run without a user (answered at once when nobody is
    // there to ask).
    bool needsUser = false;
    // The action requires a user.
    bool enforceDeadline = false;
    // The end-user-group question: answer as soon as an applicable UI is up.
    bool waitForUI = false;
    // The autorun seconds.
    uint32_t deadlineBehaviour = 0;
    // The postpone seconds.
    uint32_t deadlineDelay = 0;
    // None when equal to a default-constructed TimeObject.
    TimeObject deadline;
    uint64_t id = 0;
    std::string title;
    std::string shortDescription;
    std::string preActionMessage;
    std::string previewText;
    // The end-user group.
    std::string groupList;
    // The restart kind the request guards: 0 none, 31 restart, 32 shutdown.
    uint32_t commandType = 0;
    // The post-action kind: the restart or shutdown that follows the action.
    uint32_t laterCommandType = 0;
};

// A message shown to the user about an action (its progress or its end).
struct ActionMessageContent {
    uint64_t id = 0;
    std::string title;
    std::string text;
    std::string groupList;
    // Seconds; 0 means none.
    uint32_t timeout = 0;
    bool isCompletionMessage = false;
    bool includeRemoteUsers = false;
};

// The progress of an action's try.
struct ActionProgressContent {
    uint64_t id = 0;
    uint16_t tryCount = 0;
    std::string stateText;
    uint32_t bytesDownloaded = 0;
    uint32_t bytesToDownload = 0;
    bool isOffer = false;
};

// The progress record that announces the start of an action.
struct ActionStartProgressContent : ActionProgressContent {
    std::string issuer;
    Instant issued;
    Instant lastChange;
    std::string name;
    bool isTrivial = false;
    // The action is not to be shown (the action manager's "visible" is the
    // opposite).
    bool noUI = false;
};

// What a removal record takes away for an action id.
enum class ActionUIRemoval : uint32_t {
    // The offer, request and progress of the action.
    All = 3,
    Message = 5,
    Offer = 11,
    Action = 12,
};
