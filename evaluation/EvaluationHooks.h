// EvaluationHooks: what evaluation asks of the layers above it (the action
// manager, the registration manager, the report manager, the process table
// and the UI link), reached through one process-wide table of function
// pointers, so that evaluation never includes a higher layer's header.
//
// Until agent start-up fills the table (InstallEvaluationHooks in
// agent/hooks/EvaluationHooks.h) every entry is a safe default that does nothing or
// answers "nothing there": no action of interest, no active action, no
// action data, no action lock, nothing expired, and the server's date taken
// as the local clock's (which is what the registration manager answers
// before a registration records a server date). The action site is the
// sites layer's entry (SiteServiceHooks::ActionSite), the selected relay run
// control's (RunControlHooks::SelectedRelay). Main thread only, like the
// content index and the engine context whose callbacks read it (checked in
// debug builds); tests that replace entries restore them with a
// HookOverride<EvaluationHooks> guard.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/hooks/HookTable.h"
#include "foundation/time/Instant.h"

class MessageFile;
class MessageLocation;
class Site;
struct InspectorActionData;
struct InspectorSystemData;

struct EvaluationHooks {
    // ---- the action manager ----
    // The index of the action that is running or waiting for its user (the
    // action of interest); false and index unchanged when there is none.
    bool (*ActionOfInterestIndex)(uint32_t& index);
    // Actions being created or deleted now; 0 when none.
    uint32_t (*ActionCreateDeleteCount)();
    // Whether an action runs now.
    bool (*IsActiveAction)();
    // Forgets the relevant actions the index announced (the index is going).
    void (*ClearRelevantActions)();
    // Announces a relevant (or no longer relevant) action of an action site;
    // becameRelevant: the reason it was held back is stale (purged).
    void (*AddRelevantAction)(MessageLocation& item, unsigned long index, bool becameRelevant);
    // The activation constraints computed for the group leader at index are
    // stale: it became relevant again.
    void (*PurgeActivationConstraintOptimization)(unsigned long index);
    // The engine's action inspectors; false when there is no such action.
    bool (*ActiveActionData)(InspectorActionData* data);
    bool (*CurrentActionData)(InspectorActionData* data);
    // yield (when not null) is called now and then during a long search.
    bool (*ActionDataById)(uint64_t id, InspectorActionData* data, void (*yield)());
    // Whether the computer's action lock holds actions back, whatever the
    // site; false when there is no lock.
    bool (*ActionLocked)();
    // Fills the agent's part of the engine's system record (the action-lock
    // controller); false for a null record. The default leaves the record
    // as it is and answers whether there is one.
    bool (*SystemData)(InspectorSystemData* data);

    // ---- the registration manager ----
    // The current date as the server sees it.
    Instant (*ApparentServerDate)();
    // Whether the apparent server date reached the date text (a mail-style
    // date and time); a text that reads as no date counts as expired: true.
    bool (*IsExpired)(ConstData dateText);

    // ---- the report manager ----
    // The question results were purged: the next report sends every column.
    void (*ForceColumnUpdate)();

    // ---- the process table ----
    // A relevance substitution is about to evaluate: the agent samples the
    // process table first (once its sampling is enabled), so process
    // questions see the processes of now. Nothing by default.
    void (*SampleProcessTable)();

    // ---- the UI link ----
    // An item's relevance changed (the UI may mark it for notification).
    void (*LocationRelevant)(const MessageLocation& item, bool relevant);
    // An item's user-read flag changed.
    void (*LocationChanged)(const MessageLocation& item);
    // An item went into or out of the trash.
    void (*LocationDelete)(const MessageLocation& item, bool inTrash, bool log);
    // A content file is about to leave the index.
    void (*MessageFileClosing)(MessageFile& file);
    // The index records [first, end) are about to be removed.
    void (*RemoveAdviceIndices)(int first, int end);

    // The hook table's thread rule, defaults and process-wide instance
    // (foundation/hooks/HookTable.h).
    static constexpr HookThreads cThreads = HookThreads::cMainThreadOnly;
    static const EvaluationHooks cDefaults;
    static EvaluationHooks& The() { return HookTable<EvaluationHooks>::The(); }
    static const EvaluationHooks& Defaults() { return cDefaults; }
};
