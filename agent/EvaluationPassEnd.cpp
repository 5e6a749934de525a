/*
 * Closes one evaluation pass in a fixed order: the report goes out first, then settings are read
 * again and compared with what the loop state says is in force. The change watcher and usage
 * logging are switched only on a difference, so an unchanged setting costs a comparison. The
 * resident-memory trim comes last, after the pass's own work has run.
 */
#include "agent/EvaluationPassEnd.h"

#include "actions/lifecycle/ActionManager.h"
#include "agent/MeasureLogStartup.h"
#include "agent/ResidentTrimSchedule.h"
#include "agent/ServiceLoop.h"
#include "agent/ServiceLoopSteps.h"
#include "agent/relay/RegistrationManager.h"
#include "evaluation/pacing/EvaluationManager.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeZone.h"
#include "reporting/compliance/ClientAPIManager.h"
#include "reporting/reports/ReportManager.h"
#include "reporting/uploads/UploadManager.h"
#include "reporting/usage/ClientMeasureLogger.h"
#include "runtime/logs/EMsg.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/processes/ProcessTable.h"
#include "runtime/processes/ResidentCodeTrim.h"
#include "runtime/storage/StoragePath.h"

namespace {

// The pass's report: a full one after a ForceRefresh (property schedules
// ignored), else the changes. Other remembered values never occur.
void ReportThePass(ServiceLoopState& state) {
    ReportManager& reports = ReportManager::The();
    switch (state.lastCommand.command) {
    case ClientCommand::None:
    case ClientCommand::GatherAction:
    case ClientCommand::GatherHash:
        reports.SendChanges(*state.logger, state.auth);
        EvaluationManager::RestartSlow();
        EvaluationManager::UpdateProcessingAction();
        EMsg::SetLogDetail();
        state.lastCommand = ControlCommand();
        return;
    case ClientCommand::ForceRefresh:
        // Comes before SendAll so that it is in force for that report.
        reports.IgnorePropertySchedules();
        reports.SendAll(*state.logger, state.auth);
        EvaluationManager::RestartSlow();
        EvaluationManager::UpdateProcessingAction();
        // A fresh command replaces the ForceRefresh, so one request is not remembered for the
        // following pass.
        state.lastCommand = ControlCommand();
        return;
    default:
        // Nothing is sent here, evaluation is not restarted, and the remembered command stays as
        // it was.
        return;
    }
}

void FollowChangeWatcherSetting(ServiceLoopState& state) {
    if (OptionsManager::The().GetUseChangeWatcher() == state.changeWatcherOn) return;
    if (state.changeWatcherOn) {
        EvaluationManager::ResetChangeWatcher();
    } else {
        EvaluationManager::InitChangeWatcher();
    }
    // Flipped only after the watcher call returns: if that call throws, the flag still tells the
    // old state and the next pass tries again.
    state.changeWatcherOn = !state.changeWatcherOn;
}

// Usage logging is on while the relay collects statistics and its version
// takes the usage log.
void FollowUsageLoggingSetting(ServiceLoopState& state) {
    ProcessTable& table = ProcessTable::TheProcessTable();
    // The refresh precedes the question below, which asks the table for its statistics setting.
    table.RefreshConfigurationStatistics(
        FileLocation(StoragePath::GetGlobalLocation(), StoragePath::cRESERVED_USAGE_DIRECTORY_STATISTICS));
    const bool on = table.ServerStatisticsEnabled() && RegistrationManager::IsappLoggingCompatible();
    if (on == state.appLoggingOn) return;
    state.appLoggingOn = on;
    SwitchMeasureLog(*state.logger, table, on);
    UpdateClientProcessTable(false);
}

}  // namespace

bool EndEvaluationPass(ServiceLoopState& state) {
    ClientAPIManager::The().SetEvaluationComplete();
    ReportThePass(state);
    ActionManager::The().ResetCreateDeleteCount();
    OptionsManager::The().RefreshRealtimeControls();
    TakeNewProxySettings(state.auth, state.uploadManager.get());
    FollowChangeWatcherSetting(state);
    RefreshTimeZoneInfo();
    FollowUsageLoggingSetting(state);
    // The code start-up or a burst of work ran leaves the resident set; what
    // the agent runs at rest comes back by itself.
    const Instant now = Instant::Now();
    // LookDue stands first because the short circuit then spares most passes the memory reading
    // that TakeDue needs.
    if (state.residentTrim.LookDue(now) && state.residentTrim.TakeDue(now, ResidentKilobytes())) {
        (void)TrimLoadedObjectCode();
        // Measured again after the trim, so that later growth is counted from the reduced size.
        state.residentTrim.Trimmed(ResidentKilobytes());
    }
    return !StopRequested();
}
