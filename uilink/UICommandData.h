// UICommandData (record type 21): one command the UDP listener received,
// queued by the I/O manager thread for run control on the main thread.
#pragma once

#include "runtime/control/ControlCommand.h"
#include "uilink/UIData.h"

class UICommandData : public UIData {
public:
    explicit UICommandData(const ControlCommand& command) : UIData(UIDataType::Command), command(command) {}

    ControlCommand command;
};
