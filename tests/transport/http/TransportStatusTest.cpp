// The transfer status texts, the engine-result mapping, the port-redirection
// rewrite, and the facade against our Python test server on 127.0.0.1.
#include <gtest/gtest.h>
#include <signal.h>

#include <climits>
#include <fstream>
#include <map>
#include <string>

#include "transport/http/messages/HeaderHandler.h"
#include "formats/url/URL.h"
#include "support/HttpTestPeers.h"
#include "support/TestSupport.h"
#include "transport/http/messages/AuthenticationHandler.h"
#include "transport/http/requests/Download.h"
#include "transport/http/requests/DownloadSock.h"
#include "transport/http/requests/HttpResult.h"
#include "transport/http/Transport.h"
#include "transport/http/TransportStatus.h"

namespace {

// The status texts as the message table gives them
// (transport_status_texts.txt), read independently of the product's own
// table: each code's text, and the text of the codes without one.
struct StatusTextTable {
    std::map<int32_t, std::string> texts;
    std::string other;
};

StatusTextTable ReadStatusTextTable() {
    StatusTextTable table;
    std::ifstream file(std::string(ZIV_TEST_SOURCE_DIR) + "/transport/transport_status_texts.txt");
    EXPECT_TRUE(file.is_open());
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        const bool quoted = tab != std::string::npos && line.size() >= tab + 3 && line[tab + 1] == '"' &&
                            line.back() == '"';
        EXPECT_TRUE(quoted) << line;
        if (!quoted) continue;
        const std::string codes = line.substr(0, tab);
        const std::string text = line.substr(tab + 2, line.size() - tab - 3);
        if (codes == "other") {
            table.other = text;
            continue;
        }
        const size_t dash = codes.find('-');
        const int32_t first = std::stoi(codes.substr(0, dash));
        const int32_t last = dash == std::string::npos ? first : std::stoi(codes.substr(dash + 1));
        for (int32_t code = first; code <= last; ++code) {
            EXPECT_TRUE(table.texts.emplace(code, text).second) << "code " << code << " twice";
        }
    }
    return table;
}

TEST(TransportStatusTest, EveryCodeHasItsFixedText) {
    const StatusTextTable table = ReadStatusTextTable();
    // The table names the codes 0 to 24, each once, and the others' text.
    ASSERT_EQ(table.texts.size(), 25u);
    ASSERT_EQ(table.texts.begin()->first, 0);
    ASSERT_EQ(table.texts.rbegin()->first, 24);
    ASSERT_FALSE(table.other.empty());
    for (int code = 0; code <= 24; ++code) {
        SCOPED_TRACE(code);
        const std::string& text = table.texts.at(code);
        TransportStatus status(static_cast<TransportStatusCode>(code));
        EXPECT_EQ(text, status.TransportStatusCodeAsText());
        EXPECT_EQ(text, status.GetText().CString());  // no detail: no line break
        EXPECT_EQ(code == 0 || code == 10 || code == 17, status.Recoverable());
        EXPECT_EQ(code == 0, status.GetSuccess());
        EXPECT_EQ(code == 4, status.GetUserCanceled());
    }
    // Codes beyond both ends, near them and far away, have the others' text:
    // a code given a text without a row in the table fails here.
    for (const int32_t code : {-1, -2, 25, 26, 31, 64, 255, 256, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(table.other, TransportStatusCodeText(code));
    }
}

TEST(TransportStatusTest, DefaultDetailAndCacheText) {
    TransportStatus status;
    EXPECT_STREQ("Undefined error condition.", status.GetText().CString());
    EXPECT_FALSE(status.GetSuccess());
    EXPECT_FALSE(status.HttpStatusKnown());

    TransportStatus withDetail(cTransportObjectNotFound, Stringy("http://x/y"));
    EXPECT_STREQ("Server reports that the location does not exist.\r\nhttp://x/y", withDetail.GetText().CString());
    EXPECT_STREQ("http://x/y", withDetail.TransportStatusHelperText().CString());

    TransportStatus cached = TransportStatus::Success();
    cached.SetHttpStatus(304);
    TransportStatus copy;
    copy = cached;
    EXPECT_STREQ("HTTP 304 Error (Cache prevents delivery of new data)", copy.TransportStatusCodeAsText());

    TransportStatus copyFailed = TransportStatus::CopyFailed(FileLocation("/a/b"), FileLocation("/c/d"));
    EXPECT_EQ(cTransportCopyFailed, copyFailed.Code());
    EXPECT_STREQ("Copying from /a/b to /c/d", copyFailed.TransportStatusHelperText().CString());
    EXPECT_EQ(cTransportRemoteListingError, TransportStatus::ObjectNotComplete("x").Code());
    EXPECT_EQ(cTransportCreateSiteFailed, TransportStatus::CreateSiteFailed("x").Code());
    EXPECT_EQ(cTransportOldData, TransportStatus::OldFileList("x").Code());
    EXPECT_STREQ("/p/q", TransportStatus(cTransportLocalFileError, FileLocation("/p/q")).TransportStatusHelperText());
}

TEST(TransportStatusTest, EngineResultsMapToCodes) {
    struct Case {
        int result;
        int httpStatus;
        TransportStatusCode code;
        const char* detail;
    };
    const Case cases[] = {
        {0, 200, cTransportSuccess, "http://h/x"},
        {0, 404, cTransportGeneralFailure, "'http://h/x' http failure code 404"},
        {0, 204, cTransportGeneralFailure, "'http://h/x' http failure code 204"},
        {0, 0, cTransportGeneralFailure, "'http://h/x' http failure code 0"},
        {-100, 0, cTransportUserCanceled, ""},
        {-2, 0, cTransportInvalidURL, "http://h/x"},
        {-20, 0, cTransportInvalidURL, "missing url"},
        {-26, 401, cTransportAuthenticationFailed, "http://h/x"},
        {-1, 0, cTransportGeneralFailure, "winsock error -1"},
        {-3, 0, cTransportGeneralFailure, "winsock error -3"},
        {-13, 0, cTransportGeneralFailure, "winsock error -13"},
        {-11, 200, cTransportGeneralFailure, "'http://h/x' body longer than its listed size"},
        {-11, 404, cTransportGeneralFailure, "'http://h/x' http failure code 404"},
        {-21, 0, cTransportGeneralFailure, "winsock error -21"},
        {-101, 0, cTransportGeneralFailure, "winsock error -101"},
        {-14, 0, cTransportUnknownFailure, "winsock error -14"},
        {-19, 0, cTransportUnknownFailure, "winsock error -19"},
        {-22, 0, cTransportUnknownFailure, "winsock error -22"},
        {-23, 0, cTransportUnknownFailure, "winsock error -23"},
        {-99, 0, cTransportUnknownFailure, "winsock error -99"},
        {-102, 0, cTransportUnknownFailure, "winsock error -102"},
        {5, 0, cTransportUnknownFailure, "winsock error 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        TransportStatus status = DownloadSock::MapResult(c.result, c.httpStatus, "http://h/x");
        EXPECT_EQ(c.code, status.Code());
        EXPECT_STREQ(c.detail, status.TransportStatusHelperText().CString());
        EXPECT_FALSE(status.HttpStatusKnown());
    }
}

TEST(TransportStatusTest, PortRedirectionRewritesOnlyTheTunnelPort) {
    Download::SetPortRedirectionTunnel(8080, 443);
    const std::pair<const char*, const char*> cases[] = {
        {"http://host:8080/cgi-bin/x", "https://host:443/cgi-bin/x"},
        {"http://host:8080", "http://host:8080"},
        {"http://host:80/x", "http://host:80/x"},
        {"HTTP://host:8080/x", "HTTP://host:8080/x"},
        {"http://host/a:8080", "http://host/a:8080"},
        {"http://h:8080?q", "https://h:443?q"},
        {"http://h:08080/", "https://h:443/"},
    };
    for (const auto& [given, expected] : cases) {
        SCOPED_TRACE(given);
        EXPECT_STREQ(expected, Download(given).URLText().CString());
    }
    Download::SetPortRedirectionTunnel(8080, 0);
    EXPECT_FALSE(Download::TunnelEnabled());
    EXPECT_EQ(0u, Download::TunnelSourcePort());
    EXPECT_STREQ("http://host:8080/cgi-bin/x", Download("http://host:8080/cgi-bin/x").URLText().CString());
}

class TransportFacadeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }

    TransportStatus Get(const std::string& url) {
        AuthenticationHandler credentials;
        HeaderHandler headers("Test Agent");
        int reserved = 0;
        std::string text = url;
        return Transport::GetURL(URL(ConstData(text.data(), static_cast<uint32_t>(text.size()))),
                                 FileLocation((m_dir / "out").c_str()), reserved, headers, credentials, nullptr,
                                 nullptr, nullptr);
    }

    testsupport::TempDir m_dir;
    testsupport::HttpTestServer m_server;
};

TEST_F(TransportFacadeTest, SuccessNotFoundAndRefusedAuthentication) {
    const std::string ok = m_server.URL("/status/200");
    TransportStatus status = Get(ok);
    EXPECT_TRUE(status.GetSuccess());
    EXPECT_STREQ(ok.c_str(), status.TransportStatusHelperText().CString());
    EXPECT_EQ("status 200", testsupport::ReadWholeFile(m_dir / "out"));

    const std::string missing = m_server.URL("/status/404");
    status = Get(missing);
    EXPECT_EQ(cTransportGeneralFailure, status.Code());
    EXPECT_EQ("'" + missing + "' http failure code 404", std::string(status.TransportStatusHelperText()));

    status = Get(m_server.URL("/digest"));
    EXPECT_EQ(cTransportAuthenticationFailed, status.Code());
    EXPECT_STREQ("Server reports that authentication failed.", status.TransportStatusCodeAsText());
}

TEST_F(TransportFacadeTest, DirectoryFetchAndBadURL) {
    AuthenticationHandler credentials;
    HeaderHandler headers("Test Agent");
    std::string text = m_server.URL("/echo");
    TransportStatus status = Transport::GetURLDirectory(URL(ConstData(text.data(), static_cast<uint32_t>(text.size()))),
                                                        FileLocation((m_dir / "list").c_str()), headers, nullptr,
                                                        credentials);
    EXPECT_TRUE(status.GetSuccess());
    EXPECT_NE(std::string::npos, testsupport::ReadWholeFile(m_dir / "list").find("GET /echo HTTP/1.0"));

    status = Get("ftp://127.0.0.1/x");
    EXPECT_EQ(cTransportInvalidURL, status.Code());
    EXPECT_STREQ("ftp://127.0.0.1/x", status.TransportStatusHelperText().CString());
}

}  // namespace
