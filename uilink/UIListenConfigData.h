// UIListenConfigData (record type 20): the UDP command listener's
// configuration, built by run control on the main thread and applied by the
// I/O manager: listen on the port with these forwarding parameters, or shut
// the listener down when listening is off.
#pragma once

#include <cstdint>

#include "runtime/control/ClientWOLForwardingParameters.h"
#include "uilink/UIData.h"

class UIListenConfigData : public UIData {
public:
    UIListenConfigData(bool listen, uint16_t port, const ClientWOLForwardingParameters& parameters)
        : UIData(UIDataType::ListenConfig), listen(listen), port(port), parameters(parameters) {}

    bool listen;
    uint16_t port;
    ClientWOLForwardingParameters parameters;
};
