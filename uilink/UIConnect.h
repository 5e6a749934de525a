// Small services of the UI link used throughout the agent: MilliSecondSleep,
// the sleep every thread uses for waits shorter than a second or not a whole
// number of seconds (any thread); and the three process-wide record queues
// between the main thread and the I/O manager thread with the main thread's
// side of them (WriteToIOMan, ReadCommand). Each queue locks itself.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/control/ControlCommand.h"
#include "uilink/UIData.h"
#include "uilink/UIDataQueue.h"

// Blocks the calling thread for about that many milliseconds: the whole
// seconds with sleep(), then the rest with a select() on no descriptors (also
// when the rest is 0). A signal ends either wait early; it is not resumed.
void MilliSecondSleep(uint32_t milliseconds);

// The records the main thread posts for the I/O manager.
UIDataQueue& MainToIOManagerQueue();
// Answers and session events of the I/O manager for the main thread.
UIDataQueue& IOManagerToMainQueue();
// Commands and log lines of the UDP listener for run control.
UIDataQueue& CommandQueue();

// Appends the record to the main-to-I/O-manager queue, which takes
// ownership; works whether or not the I/O manager runs yet.
void WriteToIOMan(std::unique_ptr<UIData> record);

// Main thread: takes records from the command queue until a command
// (UICommandData), copies it into command and returns true; false when the
// queue runs empty. A log record met on the way (UILogData) is written to the
// event-message file when its debug flag is set, else to the client log;
// other records are dropped. A failure while handling one record is
// swallowed and the next record is taken.
bool ReadCommand(ControlCommand& command);
