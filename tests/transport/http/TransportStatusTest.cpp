// The transfer status texts, the engine-result mapping, the port-redirection
// rewrite, and the facade against our Python test server on 127.0.0.1.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "transport/http/HeaderHandler.h"
#include "formats/url/URL.h"
#include "support/HttpTestPeers.h"
#include "support/TestSupport.h"
#include "transport/http/AuthenticationHandler.h"
#include "transport/http/Download.h"
#include "transport/http/DownloadSock.h"
#include "transport/http/HttpResult.h"
#include "transport/http/Transport.h"
#include "transport/http/TransportStatus.h"

namespace {

TEST(TransportStatusTest, EveryCodeHasItsFixedText) {
    const char* const texts[] = {
        "Success.",
        "Unexpected remote directory listing error.",
        "Invalid URL.",
        "Undefined error condition.",
        "User interupted process.",
        "Expected a directory listing. The 'location' in the masthead may be a web site.",
        "Unable to copy file from directory site.",
        "Unable to create the site.",
        "Server is not available, try again later.",
        "Server reports that authentication failed.",
        "Server reports that the location does not exist.",
        "Transport reports unknown failure",
        "Transport reports unknown failure",
        "Transport reports unknown failure",
        "Local directory creation error.",
        "Unable to delete or move file during site synchronization.",
        "Server returning old data, try again later.",
        "Content checksum error.",
        "Tavrel could not verify the authenticity of the site content.",
        "The signer's credentials have been revoked.",
        "Active action prevents gather.",
        "Action parsing error.",
        "Unable to open/write/read local file.",
        "General transport failure.",
        "Site data corrupted.",
    };
    for (int code = 0; code <= 24; ++code) {
        SCOPED_TRACE(code);
        TransportStatus status(static_cast<TransportStatusCode>(code));
        EXPECT_STREQ(texts[code], status.TransportStatusCodeAsText());
        EXPECT_STREQ(texts[code], status.GetText().CString());  // no detail: no line break
        EXPECT_EQ(code == 0 || code == 10 || code == 17, status.Recoverable());
        EXPECT_EQ(code == 0, status.GetSuccess());
        EXPECT_EQ(code == 4, status.GetUserCanceled());
    }
    EXPECT_STREQ("Unknown Error Condition", TransportStatusCodeText(25));
    EXPECT_STREQ("Unknown Error Condition", TransportStatusCodeText(-1));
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
