/*
 * Carries one action from the manager's request to one of its ends: an offer or question put to
 * the user, a restart armed, a run started, or a state code that says why not.
 * ActionTaker::TakeAction guards the call and builds an ActionTaking, whose Run reads the item's
 * state and group headers and whose Decide evaluates and chooses the branch. The branches share
 * m_data, filled by the evaluators, and m_runIndex with m_runId, which name the sub-action when a
 * group is taken. A completed group calls TakeAction once more, through the manager, for its
 * restart. Failures with a code of their own are recorded as an ActiveAction before the exception
 * goes on.
 */
#include "actions/lifecycle/ActionTaker.h"

#include <memory>
#include <new>
#include <string>

#include "actions/downloads/ClientDownloadManager.h"
#include "actions/items/ActionData.h"
#include "actions/items/ActionGroupHeaderSet.h"
#include "actions/items/ActionGroupHeaderSetMaker.h"
#include "actions/items/ActionStateBlock.h"
#include "actions/items/ActionStateCode.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/items/ActionStateWriteBack.h"
#include "actions/items/ConsoleLoginHooks.h"
#include "actions/items/ReadActionGroup.h"
#include "actions/items/SubActions.h"
#include "actions/lifecycle/ActionLogLine.h"
#include "actions/lifecycle/ActionRestartSequence.h"
#include "actions/lifecycle/ActionRunner.h"
#include "actions/lifecycle/ActionReportHooks.h"
#include "actions/lifecycle/ActionStateEvaluator.h"
#include "actions/lifecycle/ActionUIHooks.h"
#include "actions/lifecycle/ActiveAction.h"
#include "actions/lifecycle/DownloadFailures.h"
#include "actions/lifecycle/GroupStateEvaluator.h"
#include "actions/lifecycle/RestartCommandProbe.h"
#include "actions/lifecycle/VerifyActionSignature.h"
#include "actions/script/ActionSyntaxError.h"
#include "actions/script/BuildActionMirrorDownloadList.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationReference.h"
#include "evaluation/pacing/EvaluationManager.h"
#include "foundation/containers/ScopeExit.h"
#include "foundation/languages/TextToTime.h"
#include "foundation/strings/PercentCoding.h"
#include "foundation/time/TimeZone.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/logs/Log.h"
#include "runtime/unix/RestartPending.h"
#include "sites/MessageFileError.h"
#include "sites/Notation.h"
#include "sites/Site.h"

namespace {

using Code = ActionStateCode;
namespace Flags = ActionStateFlags;

constexpr const char* cGroupPreview = "*** Group Action ***";
constexpr const char* cRestartTitle = "Restart Now";
constexpr const char* cShutdownTitle = "Shutdown Now";
constexpr const char* cRestartText =
    "Your system administrator is requesting that you restart your computer.  Please save any unsaved work and "
    "press 'Restart Now' to restart your computer.";
constexpr const char* cShutdownText =
    "Your system administrator is requesting that you shutdown your computer.  Please save any unsaved work and "
    "press 'Shutdown Now' to shutdown your computer.";
// A group whose restart request is re-offered counts down from this.
constexpr uint32_t cRestartNowSeconds = 30;
// The parameter that dates the action for the progress record.
constexpr const char* cIssueDateParameter = "action issue date";

std::string Decoded(ConstData text) { return PercentDecode(text); }
std::string Decoded(const std::string& text) { return PercentDecode(ConstData(text)); }

AdviceList& Index() { return AdviceList::TheAdviceList(); }

// A remote session counts as much as a local one, so a restart is also put as a question to a user
// who is logged in remotely.
bool LoggedIn() {
    const ConsoleLoginHooks& logins = ConsoleLoginHooks::The();
    return logins.ExistsUILocalLogin() || logins.ExistsUIRemoteLogin();
}

// The result is a copy: a SetCode after the call does not show in it.
NotationActionState ReadBlock(uint32_t at) {
    NotationReference notation(Index().Record(at));
    return notation->ActionState();
}

// Gives the item the code: flag cStateSet and the code byte, nothing else.
void SetCode(uint32_t at, Code code) {
    NotationReference notation(Index().Record(at));
    NotationActionState& block = notation.Set()->ActionState();
    block.flagWord = static_cast<uint16_t>(block.flagWord | Flags::cStateSet);
    block.stateCode = StoredCode(code);
}

// Marks the item's notation with the pending restart (31) or shutdown (32),
// its run-at time cleared.
void MarkRestartPending(MessageLocation& item, uint32_t kind) {
    NotationReference notation(item);
    NotationActionState& block = notation.Set()->ActionState();
    block.flagWord = static_cast<uint16_t>(block.flagWord | Flags::cRestartPending);
    if (kind == ActionShellParser::Restart) {
        // The scanner reads this bit to choose between restart and shutdown when it offers the
        // entry again, so the other branch clears it: a bit left from an earlier restart would
        // turn the shutdown into a restart.
        block.flagWord = static_cast<uint16_t>(block.flagWord | Flags::cPendingIsRestart);
    } else {
        block.flagWord = static_cast<uint16_t>(block.flagWord & ~Flags::cPendingIsRestart);
    }
    // Deadline falls back on this time, so a moment chosen for the run must not remain as the
    // deadline of the restart.
    block.runAt = Instant();
}

template <uint32_t N>
std::string Text(const BufferOfCapacity<N>& field) {
    return MakeString(field.Text());
}

// What the user is asked with, before the kind of request is known.
struct RequestTexts {
    std::string title;
    std::string text;
    bool cancellable = false;
    bool hasPreview = false;
    uint32_t postponeSeconds = 0;
    uint32_t autorunSeconds = 0;
};

// One call of TakeAction: its arguments, its ActionData and what the steps
// learn on the way.
class ActionTaking {
public:
    ActionTaking(ActionRunner& manager, uint32_t index, uint64_t actionId, bool checkDownloads, bool approved,
                 bool noPostpone, bool forceRun, uint32_t countdownSeconds, ActionShellParser::CommandType restartKind,
                 TestConstraint* constraint, bool& remove, bool useGivenPostpone)
        : m_manager(manager), m_index(index), m_actionId(actionId), m_checkDownloads(checkDownloads),
          m_approved(approved), m_noPostpone(noPostpone), m_forceRun(forceRun), m_countdownSeconds(countdownSeconds),
          m_restartKind(restartKind), m_constraint(constraint), m_remove(remove),
          m_useGivenPostpone(useGivenPostpone), m_runIndex(index), m_runId(actionId) {
        // There is a table from the start, because TakeAction publishes it to the manager before
        // Run.
        m_data.m_parameters.Reset(new ActionParameterTable);
    }

    ActionData& Data() { return m_data; }
    bool Run();

private:
    // Looked up in the index on each use instead of being kept as a reference.
    MessageLocation& Item() const { return Index().Record(m_index); }
    bool Restarting() const { return m_restartKind != ActionShellParser::NoCommand; }
    uint32_t LeaderIndex() const { return Index().GetMultiActionGroupLeaderIndex(m_index); }

    bool ReadGroupHeaders();
    [[noreturn]] void BadlyFormed(const char* text);
    bool Decide();
    bool PostOffer();
    void FindLeaderRestart();
    bool AskUser();
    bool FillRequestTexts(RequestTexts& texts);
    TimeObject Deadline() const;
    void PostActionRequest(const RequestTexts& texts, const TimeObject& deadline);
    bool ArmRestart();
    bool PrepareRun();
    bool GroupFilterConfirmed();
    void MoveDownloads();
    void StartRun();
    Instant IssueTime() const;
    void PostProgressMessage();
    // True when the call is to return false at once.
    bool HeldBack();
    bool CompleteGroup();
    bool StateCopy();
    // Also fills m_signer, which StartRun later reports as the issuer; a run therefore has to pass
    // through here first.
    bool SignatureVerified() {
        return VerifyActionSignature(Item().File(), Item().GetSite(), m_signer);
    }
    bool SignatureFailed();
    bool EmptyDownloadFolder();
    void AwaitReply(uint32_t index, uint64_t actionId);
    void StorePostActionMessage(const std::string& title, const std::string& text);
    void FailRun(Code code, uint16_t line);

    ActionRunner& m_manager;
    const uint32_t m_index;
    const uint64_t m_actionId;
    const bool m_checkDownloads;
    const bool m_approved;
    const bool m_noPostpone;
    const bool m_forceRun;
    const uint32_t m_countdownSeconds;
    const ActionShellParser::CommandType m_restartKind;
    TestConstraint* m_constraint;
    // The caller's variable, written only by HeldBack when a group has nothing to run.
    bool& m_remove;
    const bool m_useGivenPostpone;

    ActionData m_data;
    // Borrowed from the list entry, which owns the headers. Null is allowed for a single action
    // but not for a group, whose evaluation dereferences it.
    const ActionGroupHeaderSet* m_headers = nullptr;
    Stringy m_signer;
    bool m_group = false;
    // A sub-action (a leaf of a multi-action group) taken for the restart
    // its run asked for.
    bool m_member = false;
    bool m_offerPending = false;
    bool m_loggedIn = false;
    bool m_leaderRestart = false;
    bool m_restartNow = false;
    bool m_restartRequest = false;
    // What the group evaluation tells.
    uint16_t m_subActionNumber = 0;
    bool m_groupDone = false;
    bool m_groupStart = false;
    // Both name the action itself until the group evaluation replaces them with the sub-action it
    // reached; for a single action they keep these values.
    uint32_t m_runIndex;
    uint64_t m_runId;
    // The restart or shutdown that follows the run.
    ActionShellParser::CommandType m_postKind = ActionShellParser::NoCommand;
    uint32_t m_postSeconds = 0;
    bool m_postForce = false;
    bool m_postParsed = false;
    bool m_started = false;
    // The completed group was taken again for its restart: what fails from
    // then on is that call's to record.
    bool m_secondCall = false;
};

// Reads the state, settles whether the item is a single action, a group or a member of one, then
// lets Decide act. BadlyFormed is called outside the try block, so the failure it records is not
// recorded a second time by the handlers below.
bool ActionTaking::Run() {
    {
        NotationReference notation(Item());
        const NotationActionState& block = notation->ActionState();
        // The stored state goes into m_data because the evaluators test it there and StateCopy
        // writes it back from there.
        m_data.m_stateSet = (block.flagWord & Flags::cStateSet) != 0 ? 1 : 0;
        m_data.m_stateCode = block.stateCode;
        // An offer stays pending until the user accepts it; while it does, Decide ends in
        // PostOffer and not in a run.
        m_offerPending = Item().Has(Notation::cOffer) && (block.flagWord & Flags::cOfferAccepted) == 0;
    }
    if (!Item().Has(Notation::cLeaf)) {
        if (!Index().IsMultiActionGroupLeader(m_index)) BadlyFormed("Badly formed action.");
        m_group = true;
    }
    m_member = !m_group && Item().Has(Notation::cMultiActionGroup);
    if ((m_group || Item().Has(Notation::cActionContent70)) && !ReadGroupHeaders()) return false;

    try {
        return Decide();
    } catch (const MessageFileError&) {
        // No failed run is recorded for a broken content file: TakeAction catches this error, logs
        // the file and reports it to the index.
        throw;
    } catch (const DownloadJobFailed&) {
        if (!m_secondCall) FailRun(Code::DownloadJobFailed, 0);
        throw;
    } catch (const DownloadConfigurationError&) {
        if (!m_secondCall) FailRun(Code::DownloadConfigurationFailed, 0);
        throw;
    } catch (const ActionSyntaxError& error) {
        const uint32_t line = error.LineNumber();
        if (!m_secondCall) FailRun(Code::BadlyFormed, static_cast<uint16_t>(line > 0xFFFF ? 0xFFFF : line));
        throw;
    }
}

// Records the failure as the active action, under the sub-action's id once the group evaluation
// has set one.
void ActionTaking::FailRun(Code code, uint16_t line) {
    m_manager.SetActiveAction(std::make_unique<ActiveAction>(m_runId, m_runIndex, line, StoredCode(code)));
}

void ActionTaking::BadlyFormed(const char* text) {
    WriteActionLogLine(m_actionId, text);
    m_manager.SetActiveAction(std::make_unique<ActiveAction>(m_actionId, m_index, 0, StoredCode(Code::BadlyFormed)));
    throw ActionSyntaxError(0);
}

// Finds the entry's parsed headers, reading them from the content file the first time and keeping
// them in the entry for later calls. True with m_headers still null is the restart of a single
// action that has left the list.
bool ActionTaking::ReadGroupHeaders() {
    RelevantActionItem* entry = nullptr;
    try {
        entry = &m_manager.FindRelevantActionInSet(m_index, m_actionId);
    } catch (const RelevantActionNotFound&) {
        // The restart asked for after a single action ran needs no headers;
        // anything else is no longer the manager's to take.
        return Restarting() && !m_group;
    }
    // Reading the file again is avoided when an earlier call already stored the headers.
    if (!entry->GroupHeaders()) {
        try {
            auto headers = std::make_unique<ActionGroupHeaderSet>();
            ActionGroupHeaderSetMaker maker;
            const Range<unsigned long>& range = Item().GetRange();
            try {
                ReadActionGroup(Item().File().Location(),
                                Range<uint32_t>{static_cast<uint32_t>(range.begin), static_cast<uint32_t>(range.end)},
                                maker(*headers));
            } catch (...) {
                WriteActionLogLine(m_actionId, "Failed reading action group headers.");
                throw;
            }
            // Stored only after the whole group was read, so a failure leaves the entry without
            // headers and the next call tries again.
            entry->SetGroupHeaders(std::move(headers));
        } catch (const MessageFileError&) {
            // A broken file and a lack of memory are not the fault of the action's text, so they
            // pass on without the badly formed code.
            throw;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            // Any other failure of the header reader is the action's: it is
            // reported badly formed, which logs and ends it.
            BadlyFormed("Badly formed action headers.");
        }
    }
    m_headers = entry->GroupHeaders();
    return true;
}

// The order of the tests decides the outcome: an action held back, then an open offer, then a
// question to the user, then a restart without a question, and last the run.
bool ActionTaking::Decide() {
    bool ready = false;
    if (m_group) {
        ready = GroupStateEvaluator(m_manager).EvaluateMultiActionState(
            m_index, Item(), *m_headers, m_data, Restarting(), m_subActionNumber, m_groupStart, m_groupDone,
            m_runIndex, m_runId, m_constraint, m_offerPending);
    } else {
        ready = ActionStateEvaluator(m_manager).EvaluateActionState(m_index, Item(), m_headers, m_data,
                                                                    m_checkDownloads, Restarting(), m_constraint,
                                                                    m_offerPending);
    }
    // The group evaluation gives the record the parameter table of the
    // sub-action it reached: that one is now the action's.
    m_manager.SetPreparedActionParameters(m_data.m_parameters.Get());
    if (!ready) {
        // True ends the call at once with false, even after the nested call for a group's restart.
        // StateCopy must not follow there, as it would write this call's state over what the
        // nested call stored.
        if (HeldBack()) return false;
        return StateCopy();
    }
    if (m_offerPending) return PostOffer();

    m_loggedIn = LoggedIn();
    FindLeaderRestart();
    // Chooses the built-in restart texts over the action's own message: for a group member or
    // re-offered group, when the caller gave the postponement, or when the action has no message
    // title.
    m_restartRequest =
        m_leaderRestart || (Restarting() && (m_useGivenPostpone || m_data.m_postMessageTitle.IsEmpty()));
    // A restart asks whenever someone is logged in, approved or not. An ordinary run asks only if
    // it has interface settings and was not approved beforehand.
    if ((!m_approved && m_data.m_uiGiven) || (Restarting() && m_loggedIn)) return AskUser();
    if (Restarting()) return ArmRestart();
    // These refusals have already written their code to the item. Returning directly, without
    // StateCopy, keeps the older state in m_data from replacing it.
    if (!PrepareRun()) return false;
    StartRun();
    return StateCopy();
}

// Puts the offer to the user and answers true, which the scanner counts as an action taken, so its
// scan ends here.
bool ActionTaking::PostOffer() {
    ActionOfferContent offer;
    offer.id = m_actionId;
    offer.title = Decoded(m_data.m_uiName);
    if (offer.title.empty()) offer.title = Decoded(m_data.m_postMessageTitle.Text());
    offer.category = Decoded(m_data.m_offerCategory);
    offer.description = Decoded(m_data.m_offerHtml);
    offer.groupList = m_data.m_endUserGroup;
    offer.includeRemoteUsers = m_data.m_remoteConsoles == 1;
    // Marks the entry as waiting; the scanner passes over it until the mark is cleared.
    AwaitReply(m_index, m_actionId);
    ActionUIHooks::The().PostOffer(offer);
    return true;
}

void ActionTaking::FindLeaderRestart() {
    m_leaderRestart = m_member && Restarting();
    if (!m_group) return;
    // A group already waiting for its restart is offered the restart again.
    const NotationActionState block = ReadBlock(m_index);
    if ((block.flagWord & Flags::cStateSet) == 0 || block.stateCode != StoredCode(Code::RestartPending)) return;
    // For a group of three sub-actions, a current line of 1 to 3 re-offers the restart with the
    // short countdown; at 4 the group is past its last one, and that happens only when it has no
    // message title of its own.
    if (block.currentLine <= CountSubActions(m_index) || m_data.m_postMessageTitle.IsEmpty()) {
        m_leaderRestart = true;
        m_restartNow = true;
    }
}

// Puts the question and then records that the item waits for the answer. The codes are written
// last, so a bad signature or a download folder that cannot be emptied ends with its own code and
// no question.
bool ActionTaking::AskUser() {
    RequestTexts texts;
    if (!FillRequestTexts(texts)) return SignatureFailed();
    ActionReportHooks::The().SetReportPending();
    ActionStateEvaluator::MarkResultAnalysis(m_index, m_actionId);
    // The folder is emptied before the question goes out; on failure EmptyDownloadFolder has
    // already given the item its code.
    if (m_data.m_site && !EmptyDownloadFolder()) return false;
    PostActionRequest(texts, Deadline());

    // The code goes to every item concerned: a member's restart marks the member and its leader,
    // while a group's request marks the leader and the sub-action reached.
    if (m_leaderRestart) {
        SetCode(m_index, Code::RestartPending);
        UnixPlatform::SetGlobalRestartPending();
        if (m_member) SetCode(LeaderIndex(), Code::RestartPending);
    } else if (Restarting()) {
        SetCode(m_index, Code::RestartPending);
        UnixPlatform::SetGlobalRestartPending();
        if (m_group) SetCode(m_runIndex, Code::RestartPending);
    } else {
        SetCode(m_index, Code::AwaitingUser);
        if (m_group) SetCode(m_runIndex, Code::AwaitingUser);
    }
    return true;
}

// False when the action's signature does not verify.
bool ActionTaking::FillRequestTexts(RequestTexts& texts) {
    if (Restarting()) {
        texts.text = Decoded(m_data.m_postMessageText.Text());
        texts.title = Decoded(m_data.m_postMessageTitle.Text());
        texts.cancellable = m_data.m_shutdownAllowCancel == 1;
        // With a postponement given by the caller, the countdown serves for both values: 300
        // seconds lets the user postpone by 300 and is the countdown too.
        texts.postponeSeconds = m_useGivenPostpone ? m_countdownSeconds : m_data.m_shutdownPostponeSeconds;
        texts.autorunSeconds = m_countdownSeconds;
        return true;
    }
    // An ordinary request shows the action's own subject and description, so the signature has to
    // verify before they are taken over.
    if (!SignatureVerified()) return false;
    WriteActionLogLine(m_actionId, "Action signature verified");
    // The description is a part of the item, not a header value: shown as it is.
    texts.text = m_data.m_description;
    texts.title = Decoded(m_data.m_subject.AsConstData());
    texts.cancellable = m_data.m_uiCancellable != 0;
    texts.hasPreview = m_data.m_uiPreview != 0;
    texts.postponeSeconds = m_data.m_allowPostponeSeconds;
    texts.autorunSeconds = m_data.m_autorunSeconds;
    return true;
}

// The run-at time the user chose, unless the action names its own deadline.
TimeObject ActionTaking::Deadline() const {
    TimeObject deadline(ReadBlock(m_index).runAt, TimeZone());
    if (m_data.m_deadlineToRun.IsEmpty()) return deadline;
    try {
        // The text is read with the local time zone, and a date that parses replaces the user's
        // time completely.
        return TextToTime(m_data.m_deadlineToRun.Text(), TimeZone::Local());
    } catch (const DebuggableException&) {
        // A deadline that is no date would stop the request for good: the
        // user's run-at time stands.
        return deadline;
    }
}

// Builds the request in two forms: the fixed restart question, which returns early, and the
// general one with the action's own texts.
void ActionTaking::PostActionRequest(const RequestTexts& texts, const TimeObject& givenDeadline) {
    const std::string name = Decoded(m_data.m_uiName);
    TimeObject deadline = givenDeadline;
    uint32_t postKind = ActionShellParser::NoCommand;
    uint32_t seconds = m_countdownSeconds;
    bool force = m_forceRun;
    RestartCommand probe;
    if (!m_data.m_postActionShutdown.IsEmpty() && ProbeRestartCommand(m_data.m_postActionShutdown.Text(), probe)) {
        postKind = probe.kind;
        if (probe.hasSeconds) {
            // A delay named in the action's own restart command replaces the countdown passed in
            // and also forces the run.
            seconds = probe.seconds;
            force = true;
        }
    }
    // What the probe found counts only for a restart. A plain request with an autorun delay of 600
    // and a restart command naming 60 seconds counts down from 600 and announces no later command.
    if (!Restarting()) {
        postKind = ActionShellParser::NoCommand;
        seconds = texts.autorunSeconds;
        force = m_forceRun;
    }

    ActionRequestContent request;
    request.id = m_actionId;
    request.commandType = m_restartKind;
    request.laterCommandType = postKind;
    if (m_restartRequest) {
        const bool restart = m_restartKind == ActionShellParser::Restart;
        // A re-offered group starts afresh with the short countdown: neither the force setting nor
        // an old deadline carries over.
        if (m_restartNow) {
            force = false;
            seconds = cRestartNowSeconds;
            deadline = TimeObject();
        }
        request.forceRun = force;
        request.requestSave = true;
        request.includeRemoteUsers = true;
        request.needsUser = true;
        request.enforceDeadline = true;
        request.deadlineBehaviour = seconds;
        request.deadlineDelay = m_useGivenPostpone ? seconds : 0;
        request.deadline = deadline;
        request.title = restart ? cRestartTitle : cShutdownTitle;
        request.shortDescription = restart ? cRestartText : cShutdownText;
        ActionUIHooks::The().PostActionRequest(request);
        // The reply is awaited on the leader's entry, not the member's, so it is the group that
        // the scanner passes over meanwhile.
        if (m_member) {
            const uint32_t leader = LeaderIndex();
            AwaitReply(leader, Index()[leader].Id());
        } else {
            AwaitReply(m_index, m_actionId);
        }
        return;
    }

    AwaitReply(m_index, m_actionId);
    // For items not in the 7.0 format both fields follow one flag: m_uiRequireUser set gives 0 and
    // required, unset gives 1 and not required. A 7.0 item keeps the values it already has.
    if (!Item().Has(Notation::cActionContent70)) {
        m_data.m_runWithoutUser = m_data.m_uiRequireUser ? 0 : 1;
        m_data.m_requireUser = m_data.m_uiRequireUser;
    }
    // A restart, or an action without an interface name, shows the texts prepared by
    // FillRequestTexts; a named action shows its own name, short description and confirmation
    // message.
    if (Restarting() || name.empty()) {
        request.title = texts.title;
        request.shortDescription = texts.text;
        request.preActionMessage = texts.text;
    } else {
        request.title = name;
        request.shortDescription = Decoded(m_data.m_shortDescription);
        request.preActionMessage = Decoded(m_data.m_confirmationMessage);
    }
    request.forceRun = force;
    request.cancellable = texts.cancellable;
    request.hasPreview = texts.hasPreview;
    request.requestSave = m_data.m_requestSave == 1;
    request.includeRemoteUsers = m_data.m_remoteConsoles == 1;
    request.needsUser = m_data.m_runWithoutUser != 0;
    request.enforceDeadline = m_data.m_requireUser != 0;
    request.deadlineBehaviour = seconds;
    // Zero overrides the action's own allowance when the caller ruled out postponing.
    request.deadlineDelay = m_noPostpone ? 0 : texts.postponeSeconds;
    request.deadline = deadline;
    request.previewText = m_group ? std::string(cGroupPreview) : m_data.m_script;
    request.groupList = m_data.m_endUserGroup;
    ActionUIHooks::The().PostActionRequest(request);
}

// Readies the restart without asking anyone. The report is forced first, and the marks written to
// the item let the scanner recognise the pending restart on a later pass.
bool ActionTaking::ArmRestart() {
    ActionReportHooks::The().ForceReport();
    ActionStateEvaluator::MarkResultAnalysis(m_index, m_actionId);
    m_manager.Restart().Arm(m_actionId, m_restartKind, m_forceRun);
    SetCode(m_index, Code::RestartPending);
    // For a member the leader shares the code, for a group the sub-action it reached; a single
    // action needs no second mark.
    if (m_leaderRestart && m_member) {
        SetCode(LeaderIndex(), Code::RestartPending);
    } else if (m_group) {
        SetCode(m_runIndex, Code::RestartPending);
    }
    MarkRestartPending(Item(), m_restartKind);
    UnixPlatform::SetGlobalRestartPending();
    return true;
}

// False when the call ends here (refused, or the user is asked first).
bool ActionTaking::PrepareRun() {
    if (!SignatureVerified()) return SignatureFailed();
    WriteActionLogLine(m_actionId, "action signature verified");
    if (m_data.m_requireUser && !m_data.m_endUserGroup.empty() && !GroupFilterConfirmed()) return false;

    RestartCommand probe;
    // A group's restart command is left to CompleteGroup, which reads it once the last sub-action
    // is done; handing it to a sub-action's run would restart too early.
    if (!m_group && !m_data.m_postActionShutdown.IsEmpty()) {
        if (ProbeRestartCommand(m_data.m_postActionShutdown.Text(), probe)) {
            m_postKind = probe.kind;
            m_postSeconds = probe.seconds;
            m_postForce = probe.hasSeconds;
        }
        // Set whenever the field was there, even if the probe recognised no command, so the
        // running action can tell an examined field from one never looked at.
        m_postParsed = true;
    }

    // Built only for action scripts, and only if the downloads were not scanned already. It needs
    // the parameter table as it stands, so it comes before the pre-download entries are removed.
    if (m_data.m_contentType == ActiveAction::ActionScriptType() && !m_data.m_downloads.GetScanFlag())
        BuildActionMirrorDownloadList(m_data.m_downloads, ConstData(m_data.m_script), m_data.m_parameters.Get());
    if (m_data.m_site && !Restarting()) {
        if (m_data.m_requiresDownloads.Text() == ConstData("1")) {
            // Emptied before the move, so that files left by an earlier action do not mix with
            // this one's.
            if (!EmptyDownloadFolder()) return false;
            MoveDownloads();
        } else {
            FileUtilities::ForceDirectoryExistence(m_data.m_site->DownloadDirectory());
        }
    }
    // Removes the entries the evaluation marked, so the running action gets the table without
    // them.
    if (m_data.m_parameters) m_data.m_parameters->RemovePreDownloadEntries();

    if (m_runId == m_actionId) {
        WriteActionLogLine(m_actionId, "starting action");
    } else {
        // The group's own start is logged once, ahead of its first sub-action; later sub-actions
        // log only theirs.
        if (m_groupStart) WriteActionLogLine(m_actionId, "starting group action");
        WriteActionLogLine(m_runId, "starting sub action");
    }
    return true;
}

// Whether the UI confirmed the end-user group within the window; else the
// question is put (again) and the action waits.
bool ActionTaking::GroupFilterConfirmed() {
    RelevantActionItem& entry = m_manager.FindRelevantActionInSet(m_index, m_actionId);
    const TimeInterval age = Instant::Now() - entry.m_filterTime;
    const TimeInterval window = ActionTaker::cGroupFilterWindow;
    // The age is bounded on both sides: after the clock is set back it may be negative, and a
    // confirmation that seems to lie further ahead than the window is refused like one that is too
    // old.
    if (entry.m_filterSatisfied && age < window && -window < age) return true;
    entry.m_awaitingReply = true;
    // The old confirmation is withdrawn with the new question, so only a fresh answer lets the
    // action through.
    entry.m_filterSatisfied = false;
    SetCode(m_index, Code::AwaitingUser);

    ActionRequestContent request;
    request.waitForUI = true;
    request.enforceDeadline = m_data.m_requireUser != 0;
    request.needsUser = m_data.m_runWithoutUser != 0;
    request.includeRemoteUsers = m_data.m_remoteConsoles == 1;
    request.deadline = TimeObject(ReadBlock(m_index).runAt, TimeZone());
    request.id = m_actionId;
    request.groupList = m_data.m_endUserGroup;
    ActionUIHooks::The().PostActionRequest(request);
    return false;
}

void ActionTaking::MoveDownloads() {
    const Site& site = *m_data.m_site;
    ClientDownloadManager& downloads = ClientDownloadManager::The();
    // The files are filed under the sub-action's id for a group, hence m_runId and not m_actionId.
    if (downloads.MoveFiles(m_runId, site.Name(), site.DownloadDirectory(), m_data.m_downloads)) return;
    WriteActionLogLine(m_actionId, "MoveFiles before running action failed");
    // The job is cancelled before the throw; Run then records the failure under the download job
    // code.
    downloads.Cancel(m_runId, site.Name());
    throw DownloadJobFailed();
}

// Announces the run, hands everything it needs to an ActiveAction, and then updates the group's
// state. The values for the progress record are collected first, because the hand-over empties the
// parameter table and StartRun changes the state block.
void ActionTaking::StartRun() {
    // Has to be read before Release below: afterwards m_data has no table and the issue time would
    // come out as zero.
    const Instant issueTime = IssueTime();
    std::string runName = Decoded(m_data.m_uiName);
    if (runName.empty()) runName = Decoded(m_data.m_subject.AsConstData());
    const bool offer = Item().Has(Notation::cOffer);
    const bool visible = m_data.m_uiGiven || offer || !m_data.m_progressTitle.IsEmpty()
                             ? true
                             : !m_data.m_progressText.IsEmpty();
    NotationActionState block;
    Instant lastChange;
    {
        NotationReference notation(Item());
        block = notation->ActionState();
        lastChange = notation->DateChanged();
    }

    ActionStartProgressContent progress;
    // A run count of zero means this try is not counted yet: tryCount 2 is reported as 3 then, and
    // as 2 when the run count is above zero.
    progress.tryCount = static_cast<uint16_t>(block.tryCount + (block.runCount == 0 ? 1 : 0));
    progress.isOffer = offer;
    progress.issuer = m_signer.CString();
    progress.issued = issueTime;
    progress.lastChange = lastChange;
    progress.name = runName;
    progress.isTrivial = m_data.m_trivial != 0;
    progress.noUI = !visible;
    // The first sub-action brings two progress records, the group's and then its own; progress is
    // reused with only the id changed.
    if (m_group && m_groupStart) {
        progress.id = m_actionId;
        ActionUIHooks::The().PostStartActionProgress(progress);
    }
    progress.id = m_runId;
    ActionUIHooks::The().PostStartActionProgress(progress);
    // Failure marks from an earlier run of the group are cleared before its first sub-action
    // starts.
    if (m_group && m_groupStart) Index().ClearAllChildFailedValid(m_index);

    // The parameter table passes to the running action.
    m_manager.SetActiveAction(std::make_unique<ActiveAction>(
        m_runId, m_runIndex, ConstData(m_data.m_script), m_data.m_contentType, m_data.m_site, m_data.m_originId,
        m_data.m_parameters.Release(), m_data.m_downloadConfiguration, m_postKind, m_postForce, m_postSeconds,
        m_postParsed, m_data.m_downloads));
    // From here on StateCopy answers true and counts the run.
    m_started = true;

    if (m_group) {
        // The group's run is opened once, with its first sub-action; the current line below is
        // written for each one.
        if (m_groupStart) {
            {
                NotationReference notation(Item());
                ActionStateBlock::StartRun(notation.Set()->ActionState(), Instant::Now());
            }
            if (!Item().Has(Notation::cFailed)) Item().SetFailed(true);
        }
        NotationReference notation(Item());
        // Points one past the sub-action's number, so number 2 leaves 3. FindLeaderRestart
        // compares this value with the count of sub-actions.
        notation.Set()->ActionState().currentLine = static_cast<uint16_t>(m_subActionNumber + 1);
    }
    PostProgressMessage();
}

// The "action issue date" parameter's moment; zero when there is none or it
// is no date (the progress record then carries no issue time).
Instant ActionTaking::IssueTime() const {
    ConstData value;
    if (!m_data.m_parameters || !m_data.m_parameters->Find(ConstData(cIssueDateParameter), value)) return Instant();
    try {
        return Instant(TextToTime(value));
    } catch (const DebuggableException&) {
        return Instant();
    }
}

void ActionTaking::PostProgressMessage() {
    const bool progress = !m_data.m_progressTitle.IsEmpty() || !m_data.m_progressText.IsEmpty();
    if (m_loggedIn && progress) {
        const std::string title = Text(m_data.m_progressTitle);
        const std::string text = Text(m_data.m_progressText);
        // Stored still percent-coded, while the message posted now is decoded; whoever reads the
        // stored one has to decode it.
        StorePostActionMessage(title, text);
        ActionMessageContent message;
        message.id = m_actionId;
        message.title = Decoded(title);
        message.text = Decoded(text);
        message.groupList = m_data.m_endUserGroup;
        message.includeRemoteUsers = m_data.m_remoteConsoles == 1;
        ActionUIHooks::The().PostMessage(message);
        return;
    }
    // Also reached when there is a progress message but nobody is logged in: an offer then stores
    // its category and name instead.
    if (Item().Has(Notation::cOffer)) StorePostActionMessage(m_data.m_offerCategory, m_data.m_uiName);
}

// Sorts out why a group was not ready. If it is not done, the normal write-back follows; if it is
// done without having started, the entry goes; if it is done after running, it is completed.
bool ActionTaking::HeldBack() {
    if (!m_group || !m_groupDone) return false;
    if (m_groupStart) {
        // Nothing of the group is left to run: the list lets it go.
        m_remove = true;
        return true;
    }
    return CompleteGroup();
}

// The group ran to its end. True when it was taken again for the restart
// its "post-action-shutdown" asks for.
bool ActionTaking::CompleteGroup() {
    {
        NotationReference notation(Item());
        ActionStateBlock::ClearState(notation.Set()->ActionState(), Instant::Now());
    }
    Index().ClearAllChildBecameApplicable(m_index);
    m_manager.PostPostActionMessage(m_actionId);
    WriteActionLogLine(m_actionId, "ending group action (completed)");

    RestartCommand probe;
    const ConstData shutdown = m_headers->Text(ActionGroupHeaderSet::cPostActionShutdown);
    if (shutdown.IsEmpty() || !ProbeRestartCommand(shutdown, probe)) return false;
    uint32_t groupIndex = 0;
    // The pending mark has to be in the item before the nested call, as a later scan offers the
    // restart again from it.
    MarkRestartPending(m_manager.FindActionItemById(m_actionId, false, groupIndex), probe.kind);
    // Set before the call: an exception from it also passes through Run's handlers here, which
    // would otherwise record the same failure twice.
    m_secondCall = true;
    // A variable of its own, so the nested call cannot change what this call tells its caller
    // about the entry.
    bool remove = false;
    // A delay in the group's command becomes the countdown and also forces the restart; without
    // one the restart is not forced.
    m_manager.TakeAction(m_index, m_actionId, false, false, false, probe.hasSeconds, probe.seconds, probe.kind,
                         nullptr, remove, false);
    return true;
}

// Ends the paths that evaluated the action without asking the user: the state goes back to the
// item, and the answer is true only if a run was started.
bool ActionTaking::StateCopy() {
    WriteBackActionState(Item(), m_index, m_data.m_stateSet != 0, m_data.m_stateCode);
    if (!m_started) return false;
    m_manager.IncrementCreateDeleteCount();
    // Evaluation is told that an action is now being processed, unless it knows already.
    if (!EvaluationManager::GetProcessingAction()) {
        EvaluationManager::UpdateProcessingAction();
        EvaluationManager::RestartSlow();
    }
    return true;
}

// Leaves its mark on the item and answers false; the current line is set to 0 because no script
// line was reached.
bool ActionTaking::SignatureFailed() {
    ActionReportHooks::The().SetReportPending();
    ActionStateEvaluator::MarkResultAnalysis(m_index, m_actionId);
    WriteActionLogLine(m_actionId, "action failed signature verification");
    SetCode(m_index, Code::SignatureFailed);
    NotationReference notation(Item());
    notation.Set()->ActionState().currentLine = 0;
    return false;
}

// False, with the item (and a group's sub-action) given code 227, when the
// site's download folder cannot be emptied.
bool ActionTaking::EmptyDownloadFolder() {
    try {
        FileUtilities::DeleteBelowDataDirectoryTree(m_data.m_site->DownloadDirectory(), nullptr);
        return true;
    } catch (const DebuggableException&) {
        WriteActionLogLine(m_actionId, "Cannot empty _Download directory");
    }
    SetCode(m_index, Code::DownloadFolderUnusable);
    if (m_group) SetCode(m_runIndex, Code::DownloadFolderUnusable);
    return false;
}

// A missing entry is no error here, so a request can be posted for an item that is no longer
// listed.
void ActionTaking::AwaitReply(uint32_t index, uint64_t actionId) {
    try {
        m_manager.FindRelevantActionInSet(index, actionId).m_awaitingReply = true;
    } catch (const RelevantActionNotFound&) {
        // A restart re-offered for an item that left the list: the reply is
        // matched by the item itself.
    }
}

void ActionTaking::StorePostActionMessage(const std::string& title, const std::string& text) {
    try {
        m_manager.StorePostActionMessage(m_index, m_actionId, title, text);
    } catch (const RelevantActionNotFound&) {
        // No entry to keep it in: the action simply ends without a message.
    }
}

}  // namespace

// Returns false for an index past the end and for a content file that cannot be read; other
// exceptions go on to the caller once the parameter table has been withdrawn.
bool ActionTaker::TakeAction(uint32_t index, uint64_t actionId, bool checkDownloads, bool approved, bool noPostpone,
                             bool forceRun, uint32_t countdownSeconds, ActionShellParser::CommandType restartKind,
                             TestConstraint* constraint, bool& remove, bool useGivenPostpone) {
    // Set before the first return, so the caller does not act on an old value.
    remove = false;
    AdviceList& items = Index();
    if (index >= items.GetLength()) return false;
    MessageLocation& item = items.Record(index);
    MessageFile& file = item.File();
    Site* site = item.GetSite();
    // Copied before the run, so the error text below can be written without going back to the
    // item.
    const bool leaf = item.Has(Notation::cLeaf);
    const uint64_t itemId = item.Id();

    ActionTaking taking(m_manager, index, actionId, checkDownloads, approved, noPostpone, forceRun, countdownSeconds,
                        restartKind, constraint, remove, useGivenPostpone);
    // The inspectors see the table while the action is prepared; the nested
    // call for a completed group's restart is the last thing its caller
    // does, so withdrawing at each end is enough.
    m_manager.SetPreparedActionParameters(taking.Data().m_parameters.Get());
    // Declared after taking and therefore run before it is destroyed: the manager lets go of the
    // table while the table still exists, on normal returns and exceptions alike.
    ScopeExit withdraw([this] { m_manager.SetPreparedActionParameters(nullptr); });
    try {
        return taking.Run();
    } catch (const MessageFileError&) {
        std::string text = "ActionManager::TakeAction Problematic file " + std::string(file.Location().FullPathName());
        if (leaf) text += " kestle " + std::to_string(itemId);
        if (site) {
            Log::MakeEntry(*site, text.c_str());
        } else {
            Log::MakeEntry(text.c_str());
        }
        // Comes last because it reports the file to the index, after which the item and its entry
        // may be gone; the scanner's StillListed test allows for that.
        items.Problematic(file, false);
        return false;
    }
}
