// The header handlers of the agent's relay conversations: the request lines
// as the test relay receives them, the captures of named headers and the
// server date, and the site-version lines of a command poll.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/relay/CommandPollHeaderHandler.h"
#include "agent/relay/ITClientHeaderHandler.h"
#include "agent/relay/RegistrationAnswer.h"
#include "formats/url/URL.h"
#include "runtime/ClientConfigurationFixture.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestRelay.h"
#include "support/TestSupport.h"
#include "transport/http/messages/AuthenticationHandler.h"
#include "transport/http/messages/PostHeaderHandler.h"
#include "transport/http/Transport.h"

namespace {

std::string Text(const Stringy& s) { return std::string(s.CString(), s.GetLength()); }

const ITClientHeaderHandler::CaptureNames cNames = {"x-tavrel-itclient-computerid:", "x-tavrel-server:", "", nullptr,
                                                    "a:", "x-ziv-wakeonlan-adapterinfo:"};

struct Throttle {
    uint32_t rate = 0;
    const char* group = "";
    bool dynamic = false;
};

void Apply(HeaderHandler& handler, const Throttle& throttle) {
    handler.m_limitBytesPerSecond = throttle.rate;
    handler.m_throttleGroup = throttle.group;
    handler.m_dynamicThrottle = throttle.dynamic;
    handler.m_dynamicMaxBytesPerSecond = 9000;
    handler.m_dynamicMinBytesPerSecond = 100;
    handler.m_dynamicPercentage = 40;
}

TEST(RelayRequestLines, ThrottleLinesOnlyWithTheirSwitches) {
    const std::string rate = "x-ziv-download-bytespersecond:5000\r\n";
    const std::string group = "x-ziv-download-throttlegroup:lab\r\n";
    const std::string dynamic =
        "x-ziv-dynamic-enabled: 1\r\nx-ziv-dynamic-maxbytespersecond:9000\r\n"
        "x-ziv-dynamic-minbytespersecond:100\r\nx-ziv-dynamic-percentage:40\r\n";
    const std::string agent = "User-Agent: (Tavrel ZIVClient 7.1.8.13)\r\n";
    struct Row {
        const char* what;
        Throttle throttle;
        std::string lines;
    } rows[] = {
        {"nothing set", {}, agent},
        {"a group without a rate", {0, "lab", false}, agent},
        {"a rate without a group", {5000, "", false}, rate + agent},
        {"rate and group", {5000, "lab", false}, rate + group + agent},
        {"dynamic alone", {0, "lab", true}, dynamic + agent},
        {"everything", {5000, "lab", true}, rate + group + dynamic + agent},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ITClientHeaderHandler handler("Tavrel ZIVClient", cNames);
        Apply(handler, row.throttle);
        Stringy request("GET / HTTP/1.0\r\n");
        handler.ProcessRequestHeader(request);
        EXPECT_EQ(Text(request), "GET / HTTP/1.0\r\n" + row.lines);
    }
    // A report post adds its fixed lines and content type after them.
    PostHeaderHandler post("Tavrel ZIVClient", {}, "application/x-tavrel-itclient-report");
    Stringy lines;
    post.ProcessRequestHeader(lines);
    EXPECT_EQ(Text(lines), agent +
                               "x-tavrel-itclient: 1\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n"
                               "content-type:application/x-tavrel-itclient-report\r\n");
}

// The lines reach the relay as they were made, after the client's own, and
// the relay's answer comes back through the captures.
TEST(RelayRequestLines, TheRelayReceivesThemAndAnswersIntoTheCaptures) {
    testsupport::TempDir dir;
    testconfig::ClientFileOverride clientFile{dir / "client.ini", testconfig::ClientFileOverride::Content::cEmpty};
    testsupport::TestRelay relay({});
    relay.SetRegistrationAnswers(
        "[{\"headers\": [[\"x-tavrel-itclient-computerid\", \"12,0,52311\"], [\"X-Tavrel-Server\", \"3;Lab\"], "
        "[\"Date\", \"Tue, 06 Jan 2026 10:00:00 GMT\"], [\"x-other\", \"a: inside\"]]}]");
    ITClientHeaderHandler handler("Tavrel ZIVClient", cNames);
    Apply(handler, {2048, "g7", true});
    AuthenticationHandler credentials;
    int reserved = 0;
    const FileLocation body((dir / "body").c_str());
    const std::string url = relay.URL("/cgi-bin/quellport/clientregister.exe?RequestType=RegisterMe");
    ASSERT_TRUE(Transport::GetURL(URL(ConstData(url)), body, reserved, handler, credentials, nullptr, nullptr,
                                  nullptr)
                    .GetSuccess());
    const std::vector<testsupport::RelayLogEntry> log = relay.Log();
    ASSERT_FALSE(log.empty());
    const std::string& head = log.back().request;
    const size_t agent = head.find("\r\nUser-Agent: (Tavrel ZIVClient 7.1.8.13)\r\n");
    ASSERT_NE(agent, std::string::npos) << head;
    const size_t rate = head.find("\r\nx-ziv-download-bytespersecond:2048\r\nx-ziv-download-throttlegroup:g7\r\n"
                                  "x-ziv-dynamic-enabled: 1\r\n");
    ASSERT_NE(rate, std::string::npos) << head;
    EXPECT_LT(rate, agent);
    EXPECT_EQ(handler.m_httpStatus, 200u);
    EXPECT_EQ(Text(handler.Captured(0)), "12,0,52311");
    EXPECT_EQ(Text(handler.Captured(1)), "3;lab") << "the block comes lower-cased";
    EXPECT_EQ(Text(handler.Captured(4)), "") << "a name inside another line is no header";
    EXPECT_EQ(Text(handler.Date()), "tue, 06 jan 2026 10:00:00 gmt");
}

TEST(RelayCaptures, OnlyALineStartCountsAndALaterAnswerReplaces) {
    ITClientHeaderHandler handler("a", cNames);
    handler.ProcessResponseHeader(
        "http/1.0 200 ok\r\nx-note: x-tavrel-server: 1;inside\r\na:  \tfirst \r\nx-tavrel-server:\t2;main\r\n"
        "a: second\r\ndate: today\r\nx-tavrel-itclient-computerid:");
    EXPECT_EQ(Text(handler.Captured(1)), "2;main");
    EXPECT_EQ(Text(handler.Captured(4)), "first ") << "the first line wins; trailing blanks stay";
    EXPECT_EQ(Text(handler.Captured(0)), "") << "a name at the very end has an empty value";
    EXPECT_EQ(Text(handler.Date()), "today");
    // A block without a header keeps what an earlier one gave; one with it replaces.
    handler.ProcessResponseHeader("x-tavrel-server: 5;other\r\n");
    EXPECT_EQ(Text(handler.Captured(1)), "5;other");
    EXPECT_EQ(Text(handler.Captured(4)), "first ");
    EXPECT_EQ(Text(handler.Date()), "today");
    handler.ProcessResponseHeader(nullptr);
    EXPECT_EQ(Text(handler.Captured(1)), "5;other");
}

TEST(CommandPollLines, SiteVersionsAreReadFromTheirEnd) {
    struct Row {
        const char* what;
        std::string block;
        std::vector<GatherCommand> commands;
        bool haSeen;
    };
    const std::vector<Row> rows = {
        {"a URL, a space and 12", "x-ziv-command-siteversion: http://relay:52311/sites/a 12\r\n",
         {{"http://relay:52311/sites/a", 12, false}}, false},
        {"trailing blanks and any separator", "x-ziv-command-siteversion:\thttp://r/s=4294967295 \t\r\n",
         {{"http://r/s", 4294967295u, false}}, false},
        {"version 0", "x-ziv-command-siteversion: http://r/s 0\r\n", {}, false},
        {"version past 32 bits", "x-ziv-command-siteversion: http://r/s 4294967296\r\n", {}, false},
        {"one character", "x-ziv-command-siteversion: 7\r\n", {}, false},
        {"digits only after the first character", "x-ziv-command-siteversion: a77\r\n", {}, false},
        {"no digits", "x-ziv-command-siteversion: http://r/s\r\n", {}, false},
        {"empty", "x-ziv-command-siteversion:\r\n", {}, false},
        {"inside a line", "x-note: x-ziv-command-siteversion: http://r/s 3\r\n", {}, false},
        {"a flag of 1", "x-ziv-command-hasiteversion: http://r/s 1 9\n", {{"http://r/s", 9, true}}, true},
        {"a flag of 0 with blanks", "x-ziv-command-hasiteversion: http://r/s,0 \t 9\r", {{"http://r/s", 9, false}},
         true},
        {"a flag of 2", "x-ziv-command-hasiteversion: http://r/s 2 9\r\n", {}, false},
        {"no room for the site", "x-ziv-command-hasiteversion: 1 9\r\n", {}, false},
        {"every line, plain ones first",
         "x-ziv-command-hasiteversion: http://r/b 1 5\r\nx-ziv-command-siteversion: http://r/a 3\r\n"
         "x-ziv-command-siteversion: http://r/c 4\r\n",
         {{"http://r/a", 3, false}, {"http://r/c", 4, false}, {"http://r/b", 5, true}}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<GatherCommand> commands;
        CommandPollHeaderHandler handler("a", {}, commands);
        handler.ProcessResponseHeader(row.block.c_str());
        ASSERT_EQ(commands.size(), row.commands.size());
        for (size_t i = 0; i < commands.size(); ++i) {
            EXPECT_EQ(Text(commands[i].siteUrl), Text(row.commands[i].siteUrl));
            EXPECT_EQ(commands[i].version, row.commands[i].version);
            EXPECT_EQ(commands[i].multiVersion, row.commands[i].multiVersion);
        }
        EXPECT_EQ(handler.HaSiteVersionSeen(), row.haSeen);
    }
    // A malformed line later leaves the flag as an earlier good one set it.
    std::vector<GatherCommand> commands;
    CommandPollHeaderHandler handler("a", {}, commands);
    handler.ProcessResponseHeader("x-ziv-command-hasiteversion: http://r/s 1 9\r\n");
    handler.ProcessResponseHeader("x-ziv-command-hasiteversion: http://r/s x 9\r\n");
    EXPECT_TRUE(handler.HaSiteVersionSeen());
    EXPECT_EQ(commands.size(), 1u);
}

TEST(RegistrationAnswerReading, ComputerIdServerAndVersionTexts) {
    struct IdRow {
        const char* text;
        bool ok;
        uint64_t id;
        uint16_t port;
        bool sequence;
        uint32_t flag, last, lastFull;
    } idRows[] = {
        {"7,0,52311", true, 7, 52311, false, 0, 0, 0},
        {"18446744073709551615,x,1", false, 0, 0, false, 0, 0, 0},  // the second field is decimal
        {"18446744073709551615,,1", true, UINT64_MAX, 1, false, 0, 0, 0},
        {"18446744073709551616,0,1", false, 0, 0, false, 0, 0, 0},
        {"7,0,65534,1,12,10", true, 7, 65534, true, 1, 12, 10},
        {"7,0,80,0,12", true, 7, 80, true, 0, 12, 0},
        {"7,0,80,1,12,", true, 7, 80, true, 1, 12, 0},
        {"7,0,80,1,", true, 7, 80, false, 0, 0, 0},
        {"7,0,80,3,12,10", true, 7, 80, false, 0, 0, 0},
        {"7,0,80,1,4294967296", true, 7, 80, false, 0, 0, 0},
        {"7,0,80x", true, 7, 80, false, 0, 0, 0},
        {"0,0,80", false, 0, 0, false, 0, 0, 0},
        {"7;0,80", false, 0, 0, false, 0, 0, 0},
        {"7,0,", false, 0, 0, false, 0, 0, 0},
        {"", false, 0, 0, false, 0, 0, 0},
    };
    for (const IdRow& row : idRows) {
        SCOPED_TRACE(row.text);
        ComputerIdAnswer answer;
        ASSERT_EQ(ReadComputerIdAnswer(row.text, answer), row.ok);
        if (!row.ok) continue;
        EXPECT_EQ(answer.computerId, row.id);
        EXPECT_EQ(answer.listenPort, row.port);
        EXPECT_EQ(answer.sequenceRead, row.sequence);
        EXPECT_EQ(answer.sequenceFlag, row.flag);
        EXPECT_EQ(answer.lastSequence, row.last);
        EXPECT_EQ(answer.lastFullSequence, row.lastFull);
    }

    struct ServerRow {
        const char* text;
        uint32_t id;
        const char* name;
    } serverRows[] = {
        {"7;Main", 7, "Main"},     {" 7 ; Main Site ;x", 7, "Main Site"}, {"Main", 0, ""},
        {"7", 7, ""},              {"7x;Main", 0, ""},                    {"4294967296;Big", 0, ""},
        {";Main", 0, ""},          {"", 0, ""},                           {"4294967295;", 4294967295u, ""},
    };
    for (const ServerRow& row : serverRows) {
        SCOPED_TRACE(row.text);
        const ServerIdentity server = ReadServerIdentity(row.text);
        EXPECT_EQ(server.id, row.id);
        EXPECT_EQ(Text(server.name), row.name);
    }

    EXPECT_EQ(Text(VersionText(" \t8.2.1.0 (build 7)")), "8.2.1.0");
    EXPECT_EQ(Text(VersionText("8.2.1.0\tbeta")), "8.2.1.0\tbeta") << "only a space cuts";
    EXPECT_EQ(Text(VersionText("")), "");
}

}  // namespace
