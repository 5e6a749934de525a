// The gather directory request: its URL (built from plain values), its
// request header lines, the reply headers it reads and the resolution of
// URL-valued reply headers, first on fixed texts, then against the test
// relay, which refuses any query out of form and publishes real replies.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "crypto/openssl/OpenSSLSetup.h"
#include "formats/url/URL.h"
#include "foundation/languages/ManyVersionToText.h"
#include "foundation/strings/FileLocation.h"
#include "sites/gathering/DirectoryHeaderHandler.h"
#include "sites/gathering/DirectoryRequestURL.h"
#include "sites/gathering/ResolveReplyURL.h"
#include "sites/gathering/URLFileName.h"
#include "support/TestRelay.h"
#include "support/TestSupport.h"
#include "transport/http/messages/AuthenticationHandler.h"
#include "transport/http/Transport.h"

namespace {

// The version digests and the transport need OpenSSL set up once.
class OpenSSLEnvironment : public ::testing::Environment {
public:
    void SetUp() override { InitializeOpenSSL(false); }
};
const ::testing::Environment* const cOpenSSL = ::testing::AddGlobalTestEnvironment(new OpenSSLEnvironment);

using testsupport::RelayFile;
using testsupport::RelaySite;
using testsupport::RelayVersion;

std::string Text(const Stringy& s) { return std::string(s.CString(), s.GetLength()); }
std::string Text(ConstData d) { return std::string(d.Chars(), d.Length()); }
ConstData Data(const std::string& s) { return ConstData(s.data(), static_cast<uint32_t>(s.size())); }

TimeObject FifteenthOfDecember() {
    TimeObject t;
    t.date = DateRecord{15, Month::December, 2026};
    t.time = TimeOfDay{13, 45, 12};
    return t;
}

std::string RandomQuery(bool broken, uint32_t random, const TimeObject& time = FifteenthOfDecember()) {
    byte area[256];
    Buffer out(::Data(area, sizeof area));
    WriteRandomQuery(out, broken, time, random);
    return Text(out.Used());
}

ManyVersionOfSize<ManyVersion::fixedSize> Version(ConstData text) { return TextToManyVersion(text); }

// SHA-1 of the version's text as Python computes it (tests/oracles/manyversion.py).
std::string OracleSha1(const std::string& parts) {
    testsupport::ProcessResult result = testsupport::RunPython("oracles/manyversion.py", {}, parts + "\n");
    EXPECT_EQ(0, result.exitCode);
    return result.output.substr(result.output.rfind('|') + 1, 40);
}

TEST(DirectoryRequestURL, RandomQueryFields) {
    EXPECT_EQ("Time=15Dec13:45:12&rand=0a0b0c0d", RandomQuery(false, 0x0a0b0c0d));
    EXPECT_EQ("?Time=15Dec13:45:12?rand=ffffffff", RandomQuery(true, 0xffffffff));
    TimeObject early;
    early.date = DateRecord{1, Month::January, 2027};
    early.time = TimeOfDay{0, 5, 9};
    EXPECT_EQ("Time=01Jan00:05:09&rand=00000001", RandomQuery(false, 1, early));

    byte small[20];
    Buffer out(::Data(small, sizeof small));
    EXPECT_THROW(WriteRandomQuery(out, false, FifteenthOfDecember(), 1), DataOverflow);
}

TEST(DirectoryRequestURL, EveryFieldIntroducedOnce) {
    const std::string sha = OracleSha1("3 1 4");
    auto version = Version("3,1,4,0");
    struct Row {
        const char* gather;
        bool broken;
        RequiredVersionChoice required;
        std::string expected;
    } rows[] = {
        {"http://r:52311/cgi-bin/quellport/ZIVGatherMirror.exe?url=http://s/actionsite", false, {},
         "http://r:52311/cgi-bin/quellport/ZIVGatherMirror.exe?url=http://s/actionsite&Time=15Dec13:45:12"
         "&rand=00c0ffee&ManyVersionSha1=" + sha},
        {"http://s/gather", false, {7, false}, "http://s/gather?Time=15Dec13:45:12&rand=00c0ffee&ManyVersionSha1=" +
                                                   sha + "&useCRC=0"},
        {"http://s/gather?", false, {7, true}, "http://s/gather?&Time=15Dec13:45:12&rand=00c0ffee&ManyVersionSha1=" +
                                                   sha + "&useCRC=1"},
        {"http://r/m.exe?url=http://s/x", true, {0, true}, "http://r/m.exe?url=http://s/x?Time=15Dec13:45:12"
                                                            "?rand=00c0ffee?ManyVersionSha1=" + sha + "?useCRC=1"},
        {"http://s/gather", true, {2, false}, "http://s/gather?Time=15Dec13:45:12?rand=00c0ffee?ManyVersionSha1=" +
                                                  sha + "?useCRC=0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.gather) + (row.broken ? " broken" : ""));
        std::string query = RandomQuery(row.broken, 0x00c0ffee);
        EXPECT_EQ(row.expected, Text(BuildDirectoryRequestURL(row.gather, row.broken, Data(query), version,
                                                              row.required)));
    }
    // A client without a list holds the version without parts: the SHA-1 of the empty text.
    auto none = Version("");
    std::string url = Text(BuildDirectoryRequestURL("http://s/g", false, "Time=x", none, {}));
    EXPECT_EQ("http://s/g?Time=x&ManyVersionSha1=" + OracleSha1(""), url);
}

TEST(DirectoryHeaderHandler, RequestLinesInOrder) {
    DirectoryHeaderHandler handler("ZIVClient", nullptr, 42, true);
    handler.m_lastServerDate = "Sun, 27 Dec 2026 01:00:00 +0000";
    handler.m_deploymentSerialNumber = 9;
    Stringy lines;
    handler.ProcessRequestHeader(lines);
    EXPECT_EQ("User-Agent: (ZIVClient 7.1.8.13)\r\n"
              "x_tavrel_directory: signed\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n"
              "x_tavrel_client_site_version: 42\r\n"
              "x_tavrel_last_server_date: Sun, 27 Dec 2026 01:00:00 +0000\r\n"
              "x_tavrel_client_valid: true\r\n"
              "x_tavrel_deployment_serial_number: 9\r\n",
              Text(lines));

    DirectoryHeaderHandler unknown("ZIVClient");
    Stringy bare;
    unknown.ProcessRequestHeader(bare);
    EXPECT_EQ("User-Agent: (ZIVClient 7.1.8.13)\r\n"
              "x_tavrel_directory: signed\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n",
              Text(bare));
    DirectoryHeaderHandler zero("ZIVClient", nullptr, 0);
    Stringy withZero;
    zero.ProcessRequestHeader(withZero);
    EXPECT_NE(std::string::npos, Text(withZero).find("x_tavrel_client_site_version: 0\r\n"));
}

TEST(DirectoryHeaderHandler, ReplyHeadersOnlyAtLineStarts) {
    const std::string block =
        "http/1.0 200 ok\r\n"
        "x-note: x-zivgather-fullsite-url: /wrong\r\n"
        "x-zivgather-fullsite-url: \t/sites/a/fullsite/3\r\n"
        "x-zivgather-fullsite-size: 12abc\r\n"
        "x-zivgather-diffsite-size: 99999999999\r\n"
        "x-tavrel-directory-server-site-version:\r\n"
        "x-zivgather-diffsite-url:/d\n"
        "x-ziv-http-local-addr: /files/\r\n"
        "content-length: 0\r\n";
    DirectoryHeaderHandler handler;
    handler.m_singleFullSiteSize = 5;
    handler.ProcessResponseHeader(block.c_str());
    EXPECT_EQ("/sites/a/fullsite/3", Text(handler.m_fullSiteURL));
    EXPECT_EQ(12u, handler.m_fullSiteSize);
    // Past 32 bits the size saturates; it must not wrap to a small number.
    EXPECT_EQ(0xFFFFFFFFu, handler.m_diffSiteSize);
    EXPECT_EQ(0u, handler.m_serverSiteVersion);
    EXPECT_EQ("/d", Text(handler.m_diffSiteURL));
    EXPECT_EQ("/files/", Text(handler.m_httpLocalAddress));
    EXPECT_TRUE(handler.m_serverDate.IsEmpty());
    EXPECT_EQ(5u, handler.m_singleFullSiteSize);  // absent: unchanged
    EXPECT_TRUE(handler.m_zeroLength);
    EXPECT_EQ(200u, handler.m_httpStatus);

    struct Row {
        const char* block;
        uint32_t size;
    } rows[] = {
        {"x-zivgather-fullsite-size: 4294967295\r\n", 0xFFFFFFFFu},
        {"x-zivgather-fullsite-size: 4294967296\r\n", 0xFFFFFFFFu},
        {"x-zivgather-fullsite-size: 00000000000000000007", 7},
        {"xx-zivgather-fullsite-size: 7\r\n", 1},
        {"x-zivgather-fullsite-size: \t 8", 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.block);
        DirectoryHeaderHandler h;
        h.m_fullSiteSize = 1;
        h.ProcessResponseHeader(row.block);
        EXPECT_EQ(row.size, h.m_fullSiteSize);
    }
    DirectoryHeaderHandler untouched;
    untouched.ProcessResponseHeader(nullptr);
    EXPECT_EQ(0u, untouched.m_httpStatus);
}

TEST(ResolveReplyURL, PathsGoToTheRequestHost) {
    URL request(ConstData("http://user:pw@relay.example:52311/cgi-bin/quellport/ZIVGatherMirror.exe?url=http://s/x"));
    struct Row {
        const char* value;
        const char* expected;
    } rows[] = {
        {"/sites/a/fullsite/3", "http://user:pw@relay.example:52311/sites/a/fullsite/3"},
        {"http://elsewhere.invalid:9/sites/a/diff/3/2", "http://user:pw@relay.example:52311/sites/a/diff/3/2"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(row.expected, Text(ResolveReplyURL(request, row.value).TextWithFragment()));
    }
}

TEST(URLFileName, TextAfterTheLastSlash) {
    EXPECT_EQ("b.zkm", Text(URLFileName(URL(ConstData("http://r:1/a/b.zkm")))));
    EXPECT_EQ("", Text(URLFileName(URL(ConstData("http://r:1/a/")))));
    EXPECT_EQ("plain", Text(URLFileName(URL(ConstData("plain")))));
    EXPECT_EQ("", Text(URLFileName(URL())));
}

class DirectoryRelayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        signal(SIGPIPE, SIG_IGN);
        RelaySite site;
        site.name = "ActionSite";
        site.kind = "action";
        site.path = "actionsite";
        site.versions = {RelayVersion{1, {}, {RelayFile{"a.zkm", std::string(6000, 'a')}}, ""},
                         RelayVersion{2, {}, {RelayFile{"a.zkm", std::string(3000, 'a') + "changed" +
                                                                      std::string(3000, 'a')},
                                              RelayFile{"b.txt", "new file\n"}},
                                      ""}};
        relay = new testsupport::TestRelay({site});
    }
    static void TearDownTestSuite() {
        delete relay;
        relay = nullptr;
    }
    void SetUp() override { relay->SetFaults("ActionSite", {}); }

    // One directory request as gathering makes it: the URL from the gather
    // URL, the request lines from the handler.
    TransportStatus Fetch(DirectoryHeaderHandler& handler, const std::string& sourceVersions, bool broken,
                          std::string& url) {
        std::string query = RandomQuery(broken, 0x1234abcd);
        url = Text(BuildDirectoryRequestURL(Data(relay->GatherURL("ActionSite")), broken, Data(query),
                                            Version(Data(sourceVersions)), {}));
        AuthenticationHandler credentials;
        return Transport::GetURLDirectory(URL(Data(url)), FileLocation((m_dir / "FileLNew").c_str()), handler,
                                          nullptr, credentials);
    }

    static testsupport::TestRelay* relay;
    testsupport::TempDir m_dir;
};

testsupport::TestRelay* DirectoryRelayTest::relay = nullptr;

TEST_F(DirectoryRelayTest, RelayAcceptsTheRequestAndItsReplyIsRead) {
    for (bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "broken URLs" : "ordinary URLs");
        DirectoryHeaderHandler handler("ZIVClient", nullptr, 1);
        std::string url;
        TransportStatus status = Fetch(handler, "1", broken, url);
        ASSERT_TRUE(status.GetSuccess()) << Text(status.TransportStatusHelperText());
        EXPECT_EQ(200u, handler.m_httpStatus);
        EXPECT_EQ(2u, handler.m_serverSiteVersion);
        EXPECT_FALSE(handler.m_serverDate.IsEmpty());
        EXPECT_EQ("/sites/actionsite/fullsite/2", Text(handler.m_fullSiteURL));
        EXPECT_EQ("/sites/actionsite/diff/2/1", Text(handler.m_diffSiteURL));
        std::string archive = testsupport::ReadWholeFile(relay->Published("sites/actionsite/fullsite/2"));
        EXPECT_EQ(archive.size(), handler.m_fullSiteSize);
        EXPECT_EQ(testsupport::ReadWholeFile(relay->Published("sites/actionsite/diff/2/1")).size(),
                  handler.m_diffSiteSize);
        std::string body = testsupport::ReadWholeFile(m_dir / "FileLNew");
        EXPECT_EQ(testsupport::ReadWholeFile(relay->Published("sites/actionsite/filelist/2")), body);

        // The path-only archive URL is fetched from the host the request went to.
        URL full = ResolveReplyURL(URL(Data(url)), handler.m_fullSiteURL.AsConstData());
        EXPECT_EQ(relay->URL("/sites/actionsite/fullsite/2"), Text(full.TextWithFragment()));
        HeaderHandler plain("ZIVClient");
        AuthenticationHandler credentials;
        int reserved = 0;
        ASSERT_TRUE(Transport::GetURL(full, FileLocation((m_dir / "full").c_str()), reserved, plain, credentials,
                                      nullptr, nullptr, nullptr)
                        .GetSuccess());
        EXPECT_EQ(archive, testsupport::ReadWholeFile(m_dir / "full"));

        testsupport::RelayLogEntry logged = relay->Log().at(relay->Log().size() - 2);
        EXPECT_EQ(200, logged.status);
        const std::string& head = logged.request;
        size_t agent = head.find("User-Agent: (ZIVClient 7.1.8.13)\r\n");
        size_t directory = head.find("x_tavrel_directory: signed\r\n");
        size_t pragma = head.find("Pragma: no-cache\r\n");
        size_t cache = head.find("Cache-Control: no-cache\r\n");
        size_t version = head.find("x_tavrel_client_site_version: 1\r\n");
        ASSERT_NE(std::string::npos, agent);
        EXPECT_LT(agent, directory);
        EXPECT_LT(directory, pragma);
        EXPECT_LT(pragma, cache);
        EXPECT_LT(cache, version);
        EXPECT_NE(std::string::npos, version);
    }
}

TEST_F(DirectoryRelayTest, FaultsReachTheHandler) {
    relay->SetFaults("ActionSite", {"no-server-date", "foreign-archive-host"});
    DirectoryHeaderHandler handler("ZIVClient");
    std::string url;
    ASSERT_TRUE(Fetch(handler, "", false, url).GetSuccess());
    EXPECT_TRUE(handler.m_serverDate.IsEmpty());
    EXPECT_TRUE(handler.m_diffSiteURL.IsEmpty());  // an unknown client version gets no difference archive
    EXPECT_EQ("http://elsewhere.invalid:9/sites/actionsite/fullsite/2", Text(handler.m_fullSiteURL));
    EXPECT_EQ(relay->URL("/sites/actionsite/fullsite/2"),
              Text(ResolveReplyURL(URL(Data(url)), handler.m_fullSiteURL.AsConstData()).TextWithFragment()));

    relay->SetFaults("ActionSite", {"bad-server-date", "no-archive-headers"});
    DirectoryHeaderHandler second("ZIVClient");
    ASSERT_TRUE(Fetch(second, "2", false, url).GetSuccess());
    EXPECT_EQ("the day after tomorrow", Text(second.m_serverDate));
    EXPECT_TRUE(second.m_fullSiteURL.IsEmpty());
    EXPECT_EQ(0u, second.m_fullSiteSize);
}

TEST_F(DirectoryRelayTest, TruncatedOrMissingDirectoryIsNoSuccess) {
    relay->SetFaults("ActionSite", {"truncate-directory"});
    DirectoryHeaderHandler cut("ZIVClient");
    std::string url;
    EXPECT_FALSE(Fetch(cut, "1", false, url).GetSuccess());
    relay->SetFaults("ActionSite", {"not-found"});
    DirectoryHeaderHandler missing("ZIVClient");
    EXPECT_FALSE(Fetch(missing, "1", false, url).GetSuccess());
    EXPECT_EQ(404u, missing.m_httpStatus);
}

TEST_F(DirectoryRelayTest, CurrentValidClientGetsAnEmptyBody) {
    DirectoryHeaderHandler handler("ZIVClient", nullptr, 2, true);
    std::string url;
    ASSERT_TRUE(Fetch(handler, "2", false, url).GetSuccess());
    EXPECT_TRUE(handler.m_zeroLength);
    EXPECT_EQ("", testsupport::ReadWholeFile(m_dir / "FileLNew"));
}

}  // namespace
