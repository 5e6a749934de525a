// ActionTaker: the decision step between a relevant action item and its run
// (ActionManager::TakeAction). One call reads the item into an ActionData
// through the state evaluation (a single action, or a multi-action group
// and the sub-action it reaches) and then takes exactly one way:
//   - held back: the evaluation's state code goes into the notation;
//   - an offer the user has not accepted: the offer is posted;
//   - the user is needed: an action request, or a restart or shutdown
//     request, is posted and the relevant-action entry awaits the reply;
//   - a restart or shutdown is due and nobody is logged in: the manager's
//     restart record is armed;
//   - the action may run: its signature is verified, its downloaded files
//     are moved into its site's download folder and a new ActiveAction
//     becomes the manager's running action.
// A group that has completed its run is cleared, and when its
// "post-action-shutdown" asks for a restart or shutdown the call takes the
// group again for that restart.
//
// Everything the call makes lives for the call: the ActionData and its
// parameter table, which is published to the inspectors as the prepared
// action's table until the call ends (however it ends) and which passes to
// the running action when one starts. What stays behind is in the
// notations, the relevant-action entry (awaiting a reply, its cached group
// headers, its post-action message, its group-filter answer), the restart
// record, the running action and the create/delete count. The user
// interface is reached only through ActionUIHooks, the report manager only
// through ActionReportHooks, the logins through ConsoleLoginHooks. Main
// thread only.
#pragma once

#include <cstdint>

#include "actions/script/ActionShellParser.h"
#include "foundation/time/TimeInterval.h"

class ActionRunner;
class TestConstraint;

class ActionTaker {
public:
    explicit ActionTaker(ActionRunner& manager) : m_manager(manager) {}

    // How long the user's answer to the end-user-group question holds, on
    // either side of now (a clock set back must not make it last longer).
    static constexpr TimeInterval cGroupFilterWindow = TimeInterval::Seconds(120);

    // Takes the action item at index (its id actionId). checkDownloads: the
    // evaluation runs the distribution delay and the download steps.
    // approved: the user approved the action already (no action request).
    // noPostpone: a request posted now allows no postponing. forceRun: the
    // request (or the restart) goes ahead without the user once its time is
    // up. countdownSeconds: a restart or shutdown request's countdown, and
    // its postpone limit with useGivenPostpone (else the action's
    // "post-action-ui-shutdown-postpone-seconds"). restartKind: 0, or the
    // restart (31) or shutdown (32) that follows an action. constraint
    // (may be null) receives why the action is held back. remove: false at
    // entry; true when the caller is to drop the entry from the
    // relevant-action list (a group that is done as its run would begin).
    //
    // True when something was posted to the user, the restart record was
    // armed or an action started; false when the action is held back, was
    // refused (signature, download folder) or the user must first confirm
    // the end-user group.
    //
    // Throws: ActionSyntaxError (line 0) for an item that is neither a leaf
    // nor a group leader and for group headers that cannot be read, after
    // making a failed running action with code 226. From the evaluation
    // on, DownloadJobFailed, DownloadConfigurationError and ActionSyntaxError
    // make the running action a failed one (213, 215, 226 at the error's
    // line) and pass; other exceptions pass unchanged. A notation or
    // content file that cannot be read (MessageFileError) is logged, its
    // file taken out of the content index, and the call answers false.
    bool TakeAction(uint32_t index, uint64_t actionId, bool checkDownloads, bool approved, bool noPostpone,
                    bool forceRun, uint32_t countdownSeconds, ActionShellParser::CommandType restartKind,
                    TestConstraint* constraint, bool& remove, bool useGivenPostpone);

private:
    ActionRunner& m_manager;
};
