// quzGuardReceiver: the guard text protocol for property questions: a
// StringGuardReceiver that clears the engine's caches only when asked and
// reports the engine sleep its interrupter accumulated, which the property
// manager subtracts from its timings. Owned by its caller; main thread only.
#pragma once

#include "evaluation/guards/StringGuardReceiver.h"
#include "foundation/time/TimeInterval.h"

class quzGuardReceiver : public StringGuardReceiver {
public:
    quzGuardReceiver(InspectorContext* context, bool clearCaches) : StringGuardReceiver(context, clearCaches) {}

    // The interrupter's accumulated sleep; zero without an interrupter.
    TimeInterval SleepTime() const;
};
