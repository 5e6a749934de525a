#include "actions/lifecycle/ActionRestartSequence.h"

#include <exception>
#include <string>

#include "actions/items/ActionStateBlock.h"
#include "actions/items/ActionStateCode.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/items/ConsoleLoginHooks.h"
#include "actions/lifecycle/ActionRunner.h"
#include "actions/lifecycle/ActionReportHooks.h"
#include "actions/lifecycle/ActiveAction.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/notations/NotationReference.h"
#include "runtime/control/ControlManager.h"
#include "runtime/logs/EMsg.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/unix/RestartPending.h"
#include "runtime/unix/ShutdownCommand.h"
#include "sites/Site.h"

namespace {

constexpr uint32_t cShutdownKind = ActionShellParser::Shutdown;

bool UserLoggedIn() {
    const ConsoleLoginHooks& login = ConsoleLoginHooks::The();
    return login.ExistsUILocalLogin() || login.ExistsUIRemoteLogin();
}

}  // namespace

void ActionRestartSequence::Arm(uint64_t actionId, uint32_t kind, bool withoutAsking) {
    m_actionId = actionId;
    m_kind = kind;
    m_withoutAsking = withoutAsking;
    m_pending = true;
    m_timer = Instant();
}

void ActionRestartSequence::Accept(uint64_t actionId, uint32_t kind, bool forceRun) {
    if (m_requested && m_kind == 31) return;
    m_actionId = actionId;
    m_kind = kind;
    m_withoutAsking = forceRun;
    m_timer = Instant();
    m_requested = true;
}

void ActionRestartSequence::BeginPending() {
    m_pending = true;
    m_requested = false;
}

bool ActionRestartSequence::DoStep(ActionRunner& manager, Instant now) {
    if (m_reportAfterAbandon) {
        m_reportAfterAbandon = false;
        ActionReportHooks::The().SendChanges();
    }
    if (!m_pending) return false;

    const bool timerSet = m_timer != Instant();
    // A timer ahead of the clock: the clock went back, which counts as the
    // minute gone by.
    const bool attemptOver = timerSet && (m_timer > now || m_timer + TimeInterval::Seconds(cAttemptIntervalSeconds) < now);
    if (attemptOver && !m_withoutAsking && UserLoggedIn()) {
        ReOffer(manager);
        return true;
    }
    if (timerSet && !attemptOver) return true;
    if (m_attempts >= OptionsManager::The().GetRestartTimeoutMinutes()) {
        Abandon();
        return true;
    }
    Attempt(now);
    return true;
}

void ActionRestartSequence::ReOffer(ActionRunner& manager) {
    m_pending = false;
    try {
        uint32_t index = 0;
        manager.FindActionItemById(m_actionId, false, index);
        bool remove = false;
        manager.TakeAction(index, m_actionId, false, false, true, false, 0,
                           static_cast<ActionShellParser::CommandType>(m_kind), nullptr, remove, false);
    } catch (const std::exception&) {
        // The item went or could not be taken: the restart is no longer
        // pending, and the scan carries on with the other actions.
    }
}

void ActionRestartSequence::Abandon() {
    m_attempts = 0;
    m_reportAfterAbandon = true;
    m_pending = false;
    m_timer = Instant();
}

void ActionRestartSequence::Attempt(Instant now) {
    OptionsManager::The().SetRestartAttempted(true);
    const UnixPlatform::ShutdownKind kind =
        m_kind == cShutdownKind ? UnixPlatform::ShutdownKind::Shutdown : UnixPlatform::ShutdownKind::Restart;
    const char* command = UnixPlatform::ShutdownCommandLine(kind);
    m_timer = now;
    ControlManager::The().SaveChangedSites();
    ++m_attempts;
    EMsg::DebugMessage("Attempting shutdown/restart", command);
    const int status = UnixPlatform::RunShutdownCommand(kind);
    if (status == 0) return;
    const std::string detail = std::string(command) + " (status " + std::to_string(status) + ")";
    EMsg::DebugMessage("Shutdown/restart command failed", detail.c_str());
}

void ActionRestartSequence::InitPendingRestart() {
    const bool pending = UnixPlatform::IsAnyRestartPending();
    OptionsManager& options = OptionsManager::The();
    if (pending && !options.GetRestartAttempted()) return;
    options.SetRestartAttempted(false);

    constexpr uint8_t cRestartPendingCode = StoredCode(ActionStateCode::RestartPending);
    constexpr uint16_t cMarks = ActionStateFlags::cRestartPending | ActionStateFlags::cPendingIsRestart;
    AdviceList& list = AdviceList::TheAdviceList();
    for (uint32_t i = 0; i < list.GetLength(); ++i) {
        MessageLocation& item = list.Record(i);
        const Site* site = item.GetSite();
        if (!item.Has(MessageLocation::cComplete) || !site || !site->IsAnyActionSite() ||
            !list.IsLeafOrGroupLeader(item, i))
            continue;
        try {
            NotationReference notation(item);
            NotationActionState block = notation->ActionState();
            bool leaderChanged = false;
            if (!pending) {
                if (block.flagWord & ActionStateFlags::cRequiresRestart) {
                    block.flagWord = static_cast<uint16_t>(block.flagWord & ~ActionStateFlags::cRequiresRestart);
                    leaderChanged = item.Has(Notation::cMultiActionGroup);
                }
                if (ActionStateBlock::IsStateSet(block) && block.stateCode == cRestartPendingCode) {
                    block.stateCode = StoredCode(ActionStateCode::NoState);
                    block.flagWord = static_cast<uint16_t>(block.flagWord & ~ActionStateFlags::cStateSet);
                }
            }
            if (block.flagWord & ActionStateFlags::cRestartPending)
                block.flagWord = static_cast<uint16_t>(block.flagWord & ~cMarks);
            if (block.flagWord != notation->ActionState().flagWord || block.stateCode != notation->ActionState().stateCode)
                notation.Set()->ActionState() = block;
            if (leaderChanged) {
                try {
                    NotationReference leader(list.Record(list.GetMultiActionGroupLeaderIndex(i)));
                    leader.Set();
                } catch (const std::exception&) {
                    // The leader's record is written again with its next change.
                }
            }
        } catch (const std::exception&) {
            // This item keeps its marks; the others are still cleared.
        }
    }
}
