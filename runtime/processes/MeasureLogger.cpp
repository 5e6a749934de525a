/*
 * Gives the logger interface defaults that do nothing, so a derived logger overrides only what it
 * needs.
 */
#include "runtime/processes/MeasureLogger.h"

void MeasureLogger::RecordEventReport(const Instant&, uint32_t) {}

void MeasureLogger::RecordEventFinish(const Instant&) {}

void MeasureLogger::RecordEventApp(LogMeasureEventType, const Instant&, uint32_t, const ConstData&,
                                   const ConstData&, const Instant&) {}

bool MeasureLogger::FindAppEvent(const char*, uint32_t, MeasureLoggerStream&) { return false; }

void MeasureLogger::SampleTimeStamp(const Instant&) {}

// Leaves offset, counts and times untouched, so the caller must have set them beforehand.
bool MeasureLogger::EstablishInitialCounts(uint32_t&, uint32_t, ProcessCounts&, const char*, uint32_t, Instant&,
                                           Instant&) {
    return true;
}
