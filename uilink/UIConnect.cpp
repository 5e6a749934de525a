#include "uilink/UIConnect.h"

#include <sys/select.h>
#include <unistd.h>

#include "foundation/errors/DebuggableException.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "uilink/UICommandData.h"
#include "uilink/UILogData.h"

void MilliSecondSleep(uint32_t milliseconds) {
    const uint32_t cMillisecondsPerSecond = 1000;
    if (milliseconds >= cMillisecondsPerSecond) {
        sleep(milliseconds / cMillisecondsPerSecond);
        milliseconds %= cMillisecondsPerSecond;
    }
    timeval timeout{};
    timeout.tv_sec = 0;
    timeout.tv_usec = static_cast<suseconds_t>(milliseconds) * 1000;
    select(0, nullptr, nullptr, nullptr, &timeout);
}

UIDataQueue& MainToIOManagerQueue() {
    static UIDataQueue queue;
    return queue;
}

UIDataQueue& IOManagerToMainQueue() {
    static UIDataQueue queue;
    return queue;
}

UIDataQueue& CommandQueue() {
    static UIDataQueue queue;
    return queue;
}

void WriteToIOMan(std::unique_ptr<UIData> record) { MainToIOManagerQueue().WriteMessage(std::move(record)); }

bool ReadCommand(ControlCommand& command) {
    std::unique_ptr<UIData> record;
    while (CommandQueue().ReadMessage(record)) {
        try {
            switch (record->Type()) {
            case UIDataType::Command:
                command = static_cast<const UICommandData&>(*record).command;
                return true;
            case UIDataType::Log: {
                const UILogData& line = static_cast<const UILogData&>(*record);
                // The listener's lines carry what peers sent; they reach the
                // event file as the log would write them.
                if (line.debug) {
                    EMsg::UDPMessage(Log::Loggable(line.text.c_str()).CString());
                } else {
                    Log::MakeEntry(line.text.c_str());
                }
                break;
            }
            default:
                break;
            }
        } catch (const DebuggableException&) {
            // One bad record must not hold up the commands behind it.
        }
    }
    return false;
}
