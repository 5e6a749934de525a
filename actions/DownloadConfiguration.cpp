#include "actions/DownloadConfiguration.h"

PortRedirectionTunnel DownloadConfiguration::s_tunnel;
