#include "transport/http/Download.h"

PortRedirectionTunnel Download::s_tunnel;
