#include "transport/Download.h"

PortRedirectionTunnel Download::s_tunnel;
