/*
 * Defines the accessor that holds the single manager as a function-local static.
 */
#include "reporting/ReportManager.h"

ReportManager& ReportManager::The() {
    static ReportManager manager;
    return manager;
}
