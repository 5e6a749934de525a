// Interruptor: the hook through which long steps of relay selection (host
// name look-ups of a relay list) learn that the agent must stop. Check
// returns normally, or throws when the work must end; StopInterruptor throws
// StopInterruption once run control holds a stop request. Main thread only.
#pragma once

#include "foundation/errors/DebuggableException.h"

// The agent must stop: the work in progress is abandoned.
ZIV_EXCEPTION_CLASS(StopInterruption, DebuggableException);

class Interruptor {
public:
    virtual ~Interruptor() = default;
    // Returns, or throws when the caller must stop.
    virtual void Check() const = 0;
};

class StopInterruptor : public Interruptor {
public:
    // Throws StopInterruption when run control has a stop request.
    void Check() const override;
};
