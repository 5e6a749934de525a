// ControlCommands: the action control commands of the action-script
// language (comments, continue if, pause while, set clock, restart and
// shutdown, the action locks and restart marks, parameters, notify client).
// Their rows are in ActionCommandCatalogue.h; main thread only, on the
// running action's command object.

#include <cstring>
#include <string>

#include "actions/items/ActionParameterTable.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/lifecycle/ActionManager.h"
#include "actions/script/ActionCommandCatalogue.h"
#include "actions/script/ActionCommandHooks.h"
#include "actions/script/ActionShellCommand.h"
#include "actions/script/ConditionText.h"
#include "actions/script/RestartDelaySeconds.h"
#include "actions/script/commands/TextTokens.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/notations/NotationReference.h"
#include "foundation/languages/TextToTime.h"
#include "foundation/time/Instant.h"
#include "runtime/configuration/SettingStores.h"
#include "runtime/control/ControlManager.h"
#include "runtime/files/FileErrors.h"
#include "runtime/options/ClientSettings.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/unix/RestartPending.h"
#include "sites/Site.h"

namespace {

constexpr char cLockValueIndefinite[] = "true";
constexpr char cLockValueUnlocked[] = "false";

}  // namespace

bool ControlCommands::RestartOrShutdown(ActionShellCommand& command, ActionCommandContext& context) {
    ControlManager::The().SaveChangedSites();
    if (context.postActionParsed) return true;
    Stringy text;
    if (!command.SubstituteArgument(text)) return false;
    context.postActionForce = false;
    TextTokens tokens(text.AsConstData());
    const char* delay = tokens.First();
    if (!delay) return true;
    context.postActionSeconds = RestartDelaySeconds(delay);
    context.postActionForce = true;
    return true;
}

bool ControlCommands::LockControllerIsConsole(const ActionShellCommand& command) {
    if (OptionsManager::The().GetActionLockController() == OptionsManager::ActionLockControllerConsole) return true;
    command.LogEchoFailure("Lock controller is not console", command.GetArgument());
    return false;
}

bool ControlCommands::WriteActionLock(const char* value, const char* dateText) {
    if (!dateText || !*dateText) return false;
    try {
        const Instant effective(TextToTime(ConstData(dateText)));
        bool older = false;
        const bool written = UnixPlatform::ZIVSettingStore().Set(ConstData(cClientSubsection),
                                                                 ConstData(SettingKey(ClientSettingId::LockState)),
                                                                 ConstData(value), effective, &older);
        // A later change already stored wins, and the command counts as done.
        return written || older;
    } catch (const DebuggableException&) {
        return false;
    }
}

bool ControlCommands::ActionLockUntil(ActionShellCommand& command, ActionCommandContext&) {
    if (!LockControllerIsConsole(command)) return false;
    Stringy text;
    if (!command.SubstituteArgument(text)) return false;
    TextTokens tokens(text.AsConstData());
    const char* expiration = tokens.First();
    const char* effective = expiration ? tokens.Next() : nullptr;
    if (!expiration || !*expiration || !effective || !*effective) {
        command.LogEchoFailure("Missing expiration or effective dates", text.AsConstData());
        return false;
    }
    bool written = false;
    try {
        (void)TextToTime(ConstData(expiration));
        written = WriteActionLock(expiration, effective);
    } catch (const DebuggableException&) {
        written = false;
    }
    if (!written) {
        command.LogEchoFailure("Error parsing or writing to registry", text.AsConstData());
        return false;
    }
    command.LogEchoSuccess(text.AsConstData());
    return true;
}

bool ControlCommands::WriteLockValue(ActionShellCommand& command, const char* value) {
    if (!LockControllerIsConsole(command)) return false;
    Stringy text;
    if (!command.SubstituteArgument(text)) return false;
    TextTokens tokens(text.AsConstData());
    if (!WriteActionLock(value, tokens.First())) {
        command.LogEchoFailure("Failed setting action lock", text.AsConstData());
        return false;
    }
    command.LogEchoSuccess(text.AsConstData());
    return true;
}

bool ControlCommands::RequireRestart(ActionShellCommand& command, bool onlyWhenPending) {
    if (onlyWhenPending && !UnixPlatform::IsAnyRestartPending()) {
        command.LogEchoSuccess("No pending restart", command.GetArgument());
        return true;
    }
    Stringy text;
    if (!command.SubstituteArgument(text)) return false;
    AdviceList& index = AdviceList::TheAdviceList();
    if (command.m_adviceIndex < index.GetLength()) {
        try {
            NotationReference notation(index[command.m_adviceIndex]);
            if ((notation->ActionState().flagWord & ActionStateFlags::cRequiresRestart) == 0) {
                NotationActionState& block = notation.Set()->ActionState();
                block.flagWord = static_cast<uint16_t>(block.flagWord | ActionStateFlags::cRequiresRestart);
            }
        } catch (const DebuggableException&) {
            // The item's flag only tells the inspectors; the restart record
            // below is what the restart itself depends on.
        }
    }
    TextTokens tokens(text.AsConstData());
    const char* name = tokens.First();
    if (name && *name) UnixPlatform::SetRestartPending(ConstData(name));
    UnixPlatform::SetGlobalRestartPending();
    command.LogEchoSuccess(command.GetArgument());
    return true;
}

bool ControlCommands::ArgumentOnlySuccess(ActionShellCommand& command, ActionCommandContext&) {
    command.LogEchoSuccess(command.GetArgument());
    return true;
}

bool ControlCommands::Parameter(ActionShellCommand& command, ActionCommandContext&) {
    Stringy text;
    if (!command.SubstituteArgument(text)) return false;
    if (!command.m_parameters.Add(text.AsConstData(), false)) {
        command.LogEchoFailure("parameter add failed", text.AsConstData());
        return false;
    }
    command.LogEchoSuccess(text.AsConstData());
    return true;
}

bool ControlCommands::ContinueIf(ActionShellCommand& command, ActionCommandContext&) {
    Stringy text;
    if (!command.SubstituteArgument(text)) return false;
    // The argument as substituted, white space kept, goes into the line.
    const bool holds = IsTrueCondition(text);
    command.LogEchoSuccess(holds ? "evaluated true" : "evaluated false", text.AsConstData());
    return holds;
}

bool ControlCommands::PauseWhile(ActionShellCommand& command, ActionCommandContext& context) {
    Stringy text;
    if (!command.SubstituteArgument(text)) return false;
    if (IsTrueCondition(text)) {
        context.paused = true;
        command.LogEchoPaused(text.AsConstData());
        return true;
    }
    if (IsFalseCondition(text)) {
        context.paused = false;
        command.LogEchoNotPaused(text.AsConstData());
        return true;
    }
    return false;
}

bool ControlCommands::NotifyClient(ActionShellCommand& command, ActionCommandContext&) {
    Stringy text;
    if (!command.SubstituteArgument(text)) return false;
    text.StripLeadingAndTrailingWhite();
    if (!text.EqualIgnoringCase(Stringy("ForceRefresh"))) {
        command.LogEchoFailure("Invalid notify client command.", text.AsConstData());
        return false;
    }
    if (ControlManager::The().IsUnregistered()) {
        command.LogEchoFailure("Not registered.", text.AsConstData());
        return false;
    }
    const Site* actionSite = ActionManager::The().GetActionSite();
    if (!actionSite) {
        command.LogEchoFailure("No action site.", text.AsConstData());
        return false;
    }
    ActionCommandHooks::The().SetActionCommand(ClientCommand::ForceRefresh, actionSite->GetVersion(), 0);
    command.LogEchoSuccess(text.AsConstData());
    return true;
}
bool ControlCommands::Comment(ActionShellCommand&, ActionCommandContext&) { return true; }

bool ControlCommands::SetClock(ActionShellCommand&, ActionCommandContext&) {
    return ActionCommandHooks::The().SyncToServerTime();
}

bool ControlCommands::ActionLockIndefinite(ActionShellCommand& command, ActionCommandContext&) {
    return WriteLockValue(command, cLockValueIndefinite);
}

bool ControlCommands::ActionUnlock(ActionShellCommand& command, ActionCommandContext&) {
    return WriteLockValue(command, cLockValueUnlocked);
}

bool ControlCommands::ActionRequiresRestart(ActionShellCommand& command, ActionCommandContext&) {
    return RequireRestart(command, false);
}

bool ControlCommands::ActionMayRequireRestart(ActionShellCommand& command, ActionCommandContext&) {
    return RequireRestart(command, true);
}
