// ActionUIHooks: how the action manager reaches the notification program,
// through the UI link above the actions: it posts offers, requests,
// messages, progress and removals, and once per cycle has the user's
// answers and the session events that the UI link queued for it handed to
// its answer operations (ActionManager::OfferAnswered and the others).
// One process-wide table of function pointers; agent start-up fills it in
// (InstallActionUIHooks, agent/hooks/ActionUIHooks.h). Until then posting does
// nothing and no answer ever comes, as for an agent without a user
// interface. Filled on the main thread before the service loop and called
// there afterwards; a test that replaces entries puts them back with a
// HookOverride<ActionUIHooks>.
#pragma once

#include <cstdint>
#include <string>

#include "actions/lifecycle/ActionUIContent.h"
#include "foundation/hooks/HookTable.h"

struct ActionUIHooks {
    // Each hands one record to the UI link (which owns it from then on).
    void (*PostOffer)(const ActionOfferContent& offer);
    void (*PostActionRequest)(const ActionRequestContent& request);
    void (*PostMessage)(const ActionMessageContent& message);
    void (*PostActionProgress)(const ActionProgressContent& progress);
    void (*PostStartActionProgress)(const ActionStartProgressContent& progress);
    void (*PostRemoval)(ActionUIRemoval removal, uint64_t actionId);
    // Takes every record the UI link queued for the main thread and hands
    // each to the action manager's answer operations, in order; a record
    // whose handling throws is dropped and the next one handled. What
    // taking the records throws passes.
    void (*TakeReplies)();
    // Answers a UI's page load request (link text, page name, channel).
    void (*MakePageAvailable)(const std::string& link, const std::string& pageName, uint32_t channel);

    // The hook table's thread rule, defaults and process-wide instance
    // (foundation/hooks/HookTable.h).
    static constexpr HookThreads cThreads = HookThreads::cMainThreadOnly;
    static const ActionUIHooks cDefaults;
    static ActionUIHooks& The() { return HookTable<ActionUIHooks>::The(); }
    static const ActionUIHooks& Defaults() { return cDefaults; }
};
