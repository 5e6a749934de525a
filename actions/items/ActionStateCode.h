// ActionStateCode: the one-byte code of an action item's state, stored in
// the action-state block of its notation (NotationActionState::stateCode)
// while flag word bit ActionStateFlags::cStateSet is set: why the action is
// not running now, or how its last attempt ended. The agent keeps no text
// for the codes; they are numbers only. Plain values, any thread.
#pragma once

#include <cstdint>

enum class ActionStateCode : uint8_t {
    NoState = 0,
    // A false "action-activation-constraint"; for an item without group
    // headers also its first false "activate-when" clause.
    ActivationFalse = 1,
    // Constraints of the group headers.
    TimeRangeOutside = 2,
    StartTimeAhead = 3,
    UserRequirementUnmet = 4,
    RetryLimitReached = 5,
    RetryDelayPending = 6,
    TryLimitReached = 7,
    // Stamped on every sub-action of a group whose leader becomes held back.
    DependencyUnmet = 8,
    LockedByRelevance = 9,
    ClientTooOld = 11,
    // Items without group headers: the n-th "activate-when" clause is the
    // first false one; these codes share 2 to 11 with the constraints above
    // and are told apart from them only by the item's format.
    ActivateWhenFalseLast = 200,
    BadOriginId = 201,
    SiteNotSubscribed = 202,
    ActionLocked = 203,
    EmptyScript = 204,
    UnsupportedScriptType = 205,
    LoginRequired = 206,
    AwaitingDistribution = 208,
    AwaitingDownloads = 209,
    AwaitingRestart = 211,
    AwaitingPossibleRestart = 212,
    DownloadJobFailed = 213,
    DownloadConfigurationFailed = 215,
    AwaitingUser = 217,
    CancelledByUser = 219,
    RestartPending = 220,
    RestartCancelledByUser = 221,
    SignatureFailed = 222,
    FinalUnassigned = 223,
    // The notification program's error code is kept in the block's UI
    // error byte.
    UserInterfaceError = 225,
    BadlyFormed = 226,
    DownloadFolderUnusable = 227,
    GroupAborted = 228,
    // Never stored: what the inspectors see for an offer not yet taken up
    // (ActionStateBlock::InspectorStateCode).
    OfferAvailable = 229,
    OfferNotDisplayable = 230,
};

// The code for an item without group headers whose position-th "activate-
// when" clause (1-based) is the first false one: the position itself, and
// ActivateWhenFalseLast for every position from 200 on. Position 0 is no
// clause and gives NoState.
constexpr ActionStateCode ActivateWhenFalse(uint32_t position) {
    constexpr uint32_t last = static_cast<uint32_t>(ActionStateCode::ActivateWhenFalseLast);
    return static_cast<ActionStateCode>(position < last ? position : last);
}

// The codes the action manager's scan never offers again while they are set:
// they come from the action's own content or from a final outcome, and stay
// until the item changes. Every other code, and no code, is re-tested. (The
// scan itself makes one exception: CancelledByUser on an offer not accepted
// counts as no code.)
constexpr bool IsFinalStateCode(ActionStateCode code) {
    switch (code) {
    case ActionStateCode::BadOriginId:
    case ActionStateCode::EmptyScript:
    case ActionStateCode::UnsupportedScriptType:
    case ActionStateCode::DownloadJobFailed:
    case ActionStateCode::DownloadConfigurationFailed:
    case ActionStateCode::CancelledByUser:
    case ActionStateCode::SignatureFailed:
    case ActionStateCode::FinalUnassigned:
    case ActionStateCode::UserInterfaceError:
    case ActionStateCode::BadlyFormed:
    case ActionStateCode::GroupAborted:
        return true;
    default:
        return false;
    }
}

// The byte stored in the block.
constexpr uint8_t StoredCode(ActionStateCode code) { return static_cast<uint8_t>(code); }
