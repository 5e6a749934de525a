#include "actions/downloads/DownloadConfiguration.h"

PortRedirectionTunnel DownloadConfiguration::s_tunnel;
