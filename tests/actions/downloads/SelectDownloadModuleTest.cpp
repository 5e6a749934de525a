#include "actions/downloads/SelectDownloadModule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "actions/downloads/DownloadConfiguration.h"
#include "runtime/TestConfigFile.h"
#include "support/TestSupport.h"
#include "transport/http/requests/Download.h"
#include "transport/http/downloads/HttpGet.h"
#include "transport/http/requests/HttpRequest.h"

namespace {

struct TunnelRow {
    const char* source;  // null: not set
    const char* destination;
    const char* certificate;
    bool on;
    uint32_t sourcePort;
    uint32_t destinationPort;
    const char* certificateFile;
};

TEST(DownloadModule, TunnelSettingsReachBothDownloadersAndBothClients) {
    const TunnelRow rows[] = {
        {"8080", "443", "/etc/tunnel.pem", true, 8080, 443, "/etc/tunnel.pem"},
        {"8080", nullptr, nullptr, false, 0, 0, ""},
        {nullptr, "443", nullptr, false, 0, 0, ""},
        {nullptr, nullptr, nullptr, false, 0, 0, ""},
    };
    for (const TunnelRow& row : rows) {
        SCOPED_TRACE(std::string(row.source ? row.source : "-") + " " + (row.destination ? row.destination : "-"));
        int code = testsupport::RunInChild([&row]() -> int {
            testconfig::TestConfigFile config;
            if (row.source) config.SetSetting("_ZIVClient_Comm_TunnelRedirectionPort", row.source);
            if (row.destination) config.SetSetting("_ZIVClient_Comm_TunnelRedirectionDestinationPort", row.destination);
            if (row.certificate) config.SetSetting("_ZIVClient_Comm_TunnelCertificate", row.certificate);
            config.Write();
            SelectDownloadModule();
            if (Download::TunnelEnabled() != row.on || DownloadConfiguration::TunnelEnabled() != row.on) return 1;
            if (Download::TunnelSourcePort() != row.sourcePort) return 2;
            if (Download::TunnelDestinationPort() != row.destinationPort) return 3;
            if (DownloadConfiguration::TunnelSourcePort() != row.sourcePort) return 4;
            if (DownloadConfiguration::TunnelDestinationPort() != row.destinationPort) return 5;
            if (HttpsCertificateFile() != row.certificateFile) return 6;
            if (HttpGetCertificateFile() != row.certificateFile) return 7;
            return 0;
        });
        EXPECT_EQ(code, 0);
    }
}

}  // namespace
