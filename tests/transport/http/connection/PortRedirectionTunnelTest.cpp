#include "transport/http/connection/PortRedirectionTunnel.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "transport/http/requests/Download.h"

namespace {

PortRedirectionTunnel Tunnel(uint32_t source, uint32_t destination) {
    PortRedirectionTunnel tunnel;
    tunnel.Set(source, destination);
    return tunnel;
}

struct RewriteRow {
    const char* url;
    const char* expected;  // null: unchanged
};

TEST(PortRedirectionTunnel, RewritesPlainHttpOnTheSourcePortOnly) {
    const PortRedirectionTunnel tunnel = Tunnel(80, 8443);
    const RewriteRow rows[] = {
        {"http://relay:80/quellmirror/downloads/17/1", "https://relay:8443/quellmirror/downloads/17/1"},
        {"http://relay:80?q=1", "https://relay:8443?q=1"},
        {"http://relay:80#top", "https://relay:8443#top"},
        {"http://h:80/", "https://h:8443/"},
        {"http://h:080/x", "https://h:8443/x"},
        {"http://u:p@relay:80/x", "https://u:p@relay:8443/x"},
        {"http://relay/quellmirror/downloads/17/1", nullptr},
        {"http://host:80", nullptr},
        {"http://host:8080/a", nullptr},
        {"http://host:8/a", nullptr},
        {"https://relay:80/x", nullptr},
        {"HTTP://relay:80/x", nullptr},
        {"ftp://relay:80/x", nullptr},
        {"http://h:", nullptr},
        {"http://host:/x", nullptr},
        {"http://h:80", nullptr},
        {"http:/", nullptr},
        {"", nullptr},
        // 2^32 + 80 does not wrap round to 80.
        {"http://h:4294967376/x", nullptr},
        // A ':' after the authority, or in user information, is no port.
        {"http://relay/a:80/b", nullptr},
        {"http://relay?a=b:80/c", nullptr},
        {"http://relay#a:80/c", nullptr},
        {"http://u:80@relay/x", nullptr},
    };
    for (const RewriteRow& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_STREQ(tunnel.Rewrite(row.url), row.expected ? row.expected : row.url);
    }
    EXPECT_EQ(tunnel.Rewrite(nullptr).GetSize(), 0u);
}

TEST(PortRedirectionTunnel, OffLeavesEveryUrlAlone) {
    const char* url = "http://relay:80/x";
    EXPECT_STREQ(PortRedirectionTunnel().Rewrite(url), url);
    EXPECT_STREQ(Tunnel(80, 0).Rewrite(url), url);
    EXPECT_STREQ(Tunnel(0, 8443).Rewrite(url), url);
    EXPECT_STREQ(Tunnel(80, 1).Rewrite(url), "https://relay:1/x");
}

TEST(PortRedirectionTunnel, TransferFacadeUsesTheSameRewrite) {
    const bool wasOn = Download::TunnelEnabled();
    const uint32_t source = Download::TunnelSourcePort(), destination = Download::TunnelDestinationPort();
    Download::SetPortRedirectionTunnel(80, 8443);
    EXPECT_STREQ(Download::RedirectURL("http://relay:80/x?y#z"), "https://relay:8443/x?y#z");
    EXPECT_STREQ(Download::RedirectURL("http://relay:81/x"), "http://relay:81/x");
    Download::SetPortRedirectionTunnel(wasOn ? source : 0, wasOn ? destination : 0);
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// One urlsplit answer: scheme, netloc, path, query and fragment, each with
// '+' in front when present and '-' when absent, then the port ("-" for
// none or an invalid one).
struct Split {
    std::vector<std::string> fields;
    std::string port;
};

std::vector<Split> SplitWithUrllib(const std::vector<std::string>& urls) {
    std::string input;
    for (const std::string& url : urls) input += Hex(url) + "\n";
    const testsupport::ProcessResult result = testsupport::RunPython("oracles/urls.py", {"split"}, input);
    EXPECT_EQ(result.exitCode, 0);
    std::vector<Split> splits;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        Split split;
        for (int i = 0; i < 5; ++i) {
            std::string word;
            words >> word;
            split.fields.push_back(word.empty() ? word : word[0] + FromHex(word.substr(1)));
        }
        words >> split.port;
        splits.push_back(split);
    }
    EXPECT_EQ(splits.size(), urls.size());
    splits.resize(urls.size(), Split{std::vector<std::string>(5), "-"});
    return splits;
}

// The netloc without its port: user information and host.
std::string WithoutPort(const std::string& netloc) { return netloc.substr(0, netloc.rfind(':')); }

// Every combination of user information, host, port and what follows: a
// URL is rewritten exactly when urllib sees plain HTTP on port 80 with
// something after the port, and then urllib sees the same URL with https,
// port 8443 and the same host, path, query and fragment.
TEST(PortRedirectionTunnel, AgreesWithUrllibOnHostPortAndRest) {
    const PortRedirectionTunnel tunnel = Tunnel(80, 8443);
    const char* schemes[] = {"http://", "https://"};
    const char* users[] = {"", "u@", "u:p@", "u:80@"};
    const char* hosts[] = {"relay", "10.0.0.1", "a.b-c.example"};
    const char* ports[] = {"", ":80", ":080", ":8080", ":8", ":4294967376", ":65616"};
    const char* rests[] = {"/", "/quellmirror/downloads/17/1", "?a=b:80", "#f:80/x", "/p:80/q?r=s#t", "/a%3A80"};
    std::vector<std::string> originals, rewritten;
    for (const char* scheme : schemes)
        for (const char* user : users)
            for (const char* host : hosts)
                for (const char* port : ports)
                    for (const char* rest : rests) {
                        const std::string url = std::string(scheme) + user + host + port + rest;
                        originals.push_back(url);
                        rewritten.push_back(tunnel.Rewrite(url.c_str()).CString());
                    }
    const std::vector<Split> before = SplitWithUrllib(originals);
    const std::vector<Split> after = SplitWithUrllib(rewritten);
    const std::string plainScheme = "+http", secureScheme = "+https";
    for (size_t i = 0; i < originals.size(); ++i) {
        SCOPED_TRACE(originals[i] + " -> " + rewritten[i]);
        const bool port80 = before[i].fields[0] == plainScheme && before[i].port == "80";
        EXPECT_EQ(rewritten[i] != originals[i], port80);
        if (rewritten[i] == originals[i]) continue;
        EXPECT_EQ(after[i].fields[0], secureScheme);
        EXPECT_EQ(after[i].port, "8443");
        EXPECT_EQ(WithoutPort(after[i].fields[1]), WithoutPort(before[i].fields[1]));
        for (int f = 2; f < 5; ++f) EXPECT_EQ(after[i].fields[f], before[i].fields[f]) << "field " << f;
    }
}

}  // namespace
