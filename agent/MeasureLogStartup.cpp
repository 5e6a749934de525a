/*
 * Owns the single measure logger and switches it together with the process table's pointer to it.
 * Start-up keeps the existing log and adds the previous run's end, while a later switch to on
 * empties the log first.
 */
#include "agent/MeasureLogStartup.h"

#include "foundation/lifetime/ProcessWide.h"
#include "reporting/usage/ClientMeasureLogger.h"
#include "runtime/processes/ProcessTable.h"
#include "runtime/storage/StoragePath.h"

ClientMeasureLogger& TheClientMeasureLogger() {
    // The paths are worked out on the first call only; a global location changed afterwards does
    // not move the log.
    static ProcessWide<ClientMeasureLogger> logger{
        FileLocation(StoragePath::GetGlobalLocation(), "measure.log"),
        FileLocation(StoragePath::GetGlobalLocation(), "measure.tmp"),
        FileLocation(StoragePath::GetGlobalLocation(), "measure.tim"), ClientMeasureLogger::cDefaultIntervalSeconds,
        ProcessTable::TheProcessTable()};
    return *logger;
}

void StartMeasureLog(ClientMeasureLogger& logger, ProcessTable& table, bool usageLoggingOn) {
    if (!usageLoggingOn) {
        table.SetMeasureLogger(nullptr);
        logger.Shutdown();
        logger.Reset();
        return;
    }
    logger.Startup();
    logger.ProcessClientRestart();
    table.SetMeasureLogger(&logger);
}

void SwitchMeasureLog(ClientMeasureLogger& logger, ProcessTable& table, bool usageLoggingOn) {
    if (usageLoggingOn) {
        logger.Startup();
        logger.Reset();
        table.SetMeasureLogger(&logger);
        return;
    }
    logger.Shutdown();
    logger.Reset();
    table.SetMeasureLogger(nullptr);
}
