/*
 * Passes on the interrupter's sleep time, or a default TimeInterval without one.
 */
#include "evaluation/quzGuardReceiver.h"

TimeInterval quzGuardReceiver::SleepTime() const {
    InspectorInterrupterPort* interrupter = Interrupter();
    return interrupter ? interrupter->SleepTime() : TimeInterval();
}
