#include "actions/DownloadConfiguration.h"

bool DownloadConfiguration::s_tunnelEnabled = false;
uint32_t DownloadConfiguration::s_tunnelSourcePort = 0;
uint32_t DownloadConfiguration::s_tunnelDestinationPort = 0;

void DownloadConfiguration::SetPortRedirectionTunnel(uint32_t sourcePort, uint32_t destinationPort) {
    s_tunnelEnabled = sourcePort != 0 && destinationPort != 0;
    s_tunnelSourcePort = s_tunnelEnabled ? sourcePort : 0;
    s_tunnelDestinationPort = s_tunnelEnabled ? destinationPort : 0;
}
