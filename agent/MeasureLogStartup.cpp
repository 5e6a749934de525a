#include "agent/MeasureLogStartup.h"

#include "reporting/usage/ClientMeasureLogger.h"
#include "runtime/processes/ProcessTable.h"
#include "runtime/storage/StoragePath.h"

ClientMeasureLogger& TheClientMeasureLogger() {
    static ClientMeasureLogger* logger = [] {
        const FileLocation& global = StoragePath::GetGlobalLocation();
        return new ClientMeasureLogger(FileLocation(global, "measure.log"), FileLocation(global, "measure.tmp"),
                                       FileLocation(global, "measure.tim"),
                                       ClientMeasureLogger::cDefaultIntervalSeconds, ProcessTable::TheProcessTable());
    }();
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
