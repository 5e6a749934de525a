// The start-up hand-over of the tunnel settings to the download module: the
// options manager's view of the settings passed to both download
// configurations and both HTTP clients. Main thread only, once at start-up.
#pragma once

// Hands the download module its tunnel settings: the redirection ports
// (_ZIVClient_Comm_TunnelRedirectionPort, ..._TunnelRedirectionDestinationPort)
// to both download configurations, a tunnel being on only when both are
// non-zero, and the tunnel certificate file (_ZIVClient_Comm_TunnelCertificate,
// "" when unset) to both HTTP clients.
void SelectDownloadModule();
