#include "actions/downloads/DownloadConfiguration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/containers/ScopeExit.h"
#include "transport/http/requests/Download.h"

namespace {

// Sets the process-wide tunnel for one test and puts the old one back.
class TunnelForTest {
public:
    TunnelForTest(uint32_t source, uint32_t destination)
        : m_on(DownloadConfiguration::TunnelEnabled()),
          m_source(DownloadConfiguration::TunnelSourcePort()),
          m_destination(DownloadConfiguration::TunnelDestinationPort()) {
        DownloadConfiguration::SetPortRedirectionTunnel(source, destination);
    }
    ~TunnelForTest() {
        DownloadConfiguration::SetPortRedirectionTunnel(m_on ? m_source : 0, m_on ? m_destination : 0);
    }

private:
    bool m_on;
    uint32_t m_source;
    uint32_t m_destination;
};

std::string NextSource(DownloadConfiguration& configuration, uint32_t fileNumber, const char* url) {
    Stringy out("<untouched>");
    if (!configuration.GetNextSource(out, fileNumber, url, "ab", "sha1")) return "<none:" + std::string(out) + ">";
    return out.CString();
}

TEST(DownloadConfiguration, OneSourcePerFileUntilReset) {
    const TunnelForTest tunnel(0, 0);
    DownloadConfiguration configuration;
    EXPECT_TRUE(configuration.IsSingleSource());
    EXPECT_EQ(NextSource(configuration, 1, "http://origin/a.bin"), "http://origin/a.bin");
    EXPECT_EQ(NextSource(configuration, 1, "http://origin/a.bin"), "<none:<untouched>>");

    configuration.SetMirrorUrl("http://relay:52311/quellmirror/downloads", 17);
    EXPECT_EQ(NextSource(configuration, 2, "http://origin/b.bin"), "<none:<untouched>>");
    configuration.ResetSourceList();
    EXPECT_EQ(NextSource(configuration, 2, "http://origin/b.bin"), "http://relay:52311/quellmirror/downloads/17/2");
    EXPECT_EQ(NextSource(configuration, 3, "http://origin/c.bin"), "<none:<untouched>>");
    configuration.ResetSourceList();
    EXPECT_EQ(NextSource(configuration, 4294967295u, ""), "http://relay:52311/quellmirror/downloads/17/4294967295");

    configuration.SetMirrorUrl("http://mirror", 18446744073709551615ull);
    configuration.ResetSourceList();
    EXPECT_EQ(NextSource(configuration, 1, "u"), "http://mirror/18446744073709551615/1");

    // Back to the file's own URL.
    configuration.SetMirrorUrl("", 0);
    configuration.ResetSourceList();
    EXPECT_EQ(NextSource(configuration, 5, "http://origin/e.bin"), "http://origin/e.bin");
    EXPECT_TRUE(configuration.IsSingleSource());
}

TEST(DownloadConfiguration, SourcesPassThroughTheTunnel) {
    const TunnelForTest tunnel(80, 8443);
    DownloadConfiguration configuration;
    configuration.SetMirrorUrl("http://relay:80/quellmirror/downloads", 17);
    EXPECT_EQ(NextSource(configuration, 1, "u"), "https://relay:8443/quellmirror/downloads/17/1");
    // The same rewrite as the transfer facade's.
    EXPECT_TRUE(DownloadConfiguration::TunnelEnabled());
    const bool facadeOn = Download::TunnelEnabled();
    const uint32_t facadeSource = Download::TunnelSourcePort(), facadeDestination = Download::TunnelDestinationPort();
    ScopeExit restoreFacade([&] {
        Download::SetPortRedirectionTunnel(facadeOn ? facadeSource : 0, facadeOn ? facadeDestination : 0);
    });
    Download::SetPortRedirectionTunnel(80, 8443);
    for (const char* url : {"http://host:80", "http://host:8080/a", "https://relay:80/x", "http://relay/x",
                            "http://relay:80/quellmirror/downloads/17/1", "http://u:p@h:80?x"}) {
        SCOPED_TRACE(url);
        configuration.SetMirrorUrl("", 0);
        configuration.ResetSourceList();
        EXPECT_EQ(NextSource(configuration, 1, url), std::string(Download::RedirectURL(url)));
    }
    configuration.ResetSourceList();
    EXPECT_EQ(NextSource(configuration, 1, "http://host:80"), "http://host:80");
    configuration.ResetSourceList();
    EXPECT_EQ(NextSource(configuration, 1, "https://relay:80/x"), "https://relay:80/x");
}

TEST(DownloadConfiguration, CopiesAreIndependentValues) {
    const TunnelForTest tunnel(0, 0);
    DownloadConfiguration configuration;
    configuration.SetMirrorUrl("http://relay/quellmirror/downloads", 9);
    configuration.SetProxy("user", "secret", "proxy.example", 3128);
    DownloadConfiguration jobCopy = configuration;
    configuration.SetMirrorUrl("", 0);
    configuration.SetProxy("", "", "", 0);
    EXPECT_STREQ(jobCopy.GetMirrorUrl(), "http://relay/quellmirror/downloads");
    EXPECT_EQ(jobCopy.GetMirrorId(), 9u);
    EXPECT_STREQ(jobCopy.GetProxyUser(), "user");
    EXPECT_STREQ(jobCopy.GetProxyPassword(), "secret");
    EXPECT_STREQ(jobCopy.GetProxyServer(), "proxy.example");
    EXPECT_EQ(jobCopy.GetProxyPort(), 3128);
    EXPECT_EQ(NextSource(jobCopy, 3, "u"), "http://relay/quellmirror/downloads/9/3");
    EXPECT_EQ(NextSource(configuration, 3, "u"), "u");
}

}  // namespace
