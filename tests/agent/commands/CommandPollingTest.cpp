// Command polling against the test relay's scripted "FetchCommands" answers:
// the poll's request (split with Python's urllib.parse), the command lines
// and site-version lines of the body, the hand-out order, and the answers
// that change nothing or are logged.
#include "agent/commands/CommandPollingManager.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "agent/relay/RelayQueries.h"
#include "foundation/languages/ManyVersion.h"
#include "foundation/streams/ChecksumReceiver.h"
#include "formats/url/URL.h"
#include "runtime/ClientConfigurationFixture.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/options/OptionsManager.h"
#include "sites/Site.h"
#include "sites/SiteType.h"
#include "support/ClientLogEntries.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestRelay.h"
#include "support/TestSupport.h"

namespace {

constexpr uint32_t cComputerId = 4711;

uint32_t UrlChecksum(const std::string& url) {
    ChecksumReceiver checksum;
    checksum.Start();
    checksum.Receive(ConstData(url.c_str()));
    return checksum.Checksum();
}

ControlCommand Command(ClientCommandID command, uint32_t argument1 = 0, uint32_t argument2 = 0) {
    ControlCommand made;
    made.command = command;
    made.argument1 = argument1;
    made.argument2 = argument2;
    return made;
}

class CommandPolling : public testing::Test {
protected:
    static void SetUpTestSuite() { relay = new testsupport::TestRelay({}); }
    static void TearDownTestSuite() {
        delete relay;
        relay = nullptr;
    }

    void SetUp() override {
        OptionsManager& options = OptionsManager::The();
        options.SetActionSiteInfo(ConstData("http"), ConstData(authority.c_str()),
                                  static_cast<uint32_t>(relay->Port()));
        options.SetConfigurationMain(false);
        Stringy url;
        options.GetRegistrationUrl(url);
        options.SetComputerId(cComputerId);
    }
    void TearDown() override {
        for (Site* site : created)
            for (Site* listed = Site::list; listed; listed = listed->Next())
                if (listed == site) {
                    delete site;
                    break;
                }
    }

    // A subscribed site at that version (and many-part version).
    void Subscribe(const char* name, const std::string& url, uint32_t version,
                   const std::vector<uint32_t>& parts = {}) {
        Site* site = Site::CreateSite(SiteType(), URL(ConstData(url.c_str())), name, "");
        ASSERT_NE(site, nullptr);
        created.push_back(site);
        site->SetVersionInfo(version, ConstManyVersionRef(parts.data(), parts.data() + parts.size()));
    }

    // One poll answered with body.
    void Poll(const std::string& body) {
        relay->SetCommandAnswers("[{\"body\": \"" + testsupport::JsonEscape(body) + "\"}]");
        CommandPollingManager::The().PollForCommands(RelayQueryAuthentication());
    }
    // Every command the manager hands out now, up to the first command 0.
    std::vector<ControlCommand> HandOut() {
        std::vector<ControlCommand> commands;
        for (ControlCommand next; (next = manager.GetPendingCommand()).command != ClientCommand::None;)
            commands.push_back(next);
        return commands;
    }
    std::vector<std::string> PollLogLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : testsupport::ClientLogEntries())
            if (line.rfind("PollForCommands", 0) == 0) lines.push_back(line);
        return lines;
    }
    std::string SiteUrl(const std::string& path) const { return "http://" + authority + "/sites/" + path; }

    static testsupport::TestRelay* relay;
    testsupport::TempDir dir;
    testconfig::ClientFileOverride clientFile{dir / "client.ini", testconfig::ClientFileOverride::Content::cEmpty};
    testsupport::StoragePathOverride storage{dir.Path()};
    testsupport::LogOverride clientLog;
    RelayConfigurationOverride relayConfiguration;
    CommandPollingManagerOverride polling;
    CommandPollingManager& manager = CommandPollingManager::The();
    const std::string authority = "127.0.0.1:" + std::to_string(relay->Port());
    std::vector<Site*> created;
};

testsupport::TestRelay* CommandPolling::relay = nullptr;

TEST_F(CommandPolling, AsksTheRegistrationServiceForItsCommands) {
    Poll("");
    const std::vector<testsupport::RelayLogEntry> log = relay->Log();
    ASSERT_FALSE(log.empty());
    const testsupport::ProcessResult split =
        testsupport::RunPython("agent/relay/query_fields.py", {}, log.back().path + "\n");
    EXPECT_EQ(split.output, "/cgi-bin/quellport/clientregister.exe RequestType=FetchCommands ComputerID=4711 "
                            "CanHandleMVPings=1\n");
    EXPECT_EQ(log.back().path, "/cgi-bin/quellport/clientregister.exe?RequestType=FetchCommands&ComputerID=4711"
                               "&CanHandleMVPings=1");
    EXPECT_EQ(manager.PollRequests(), 1u);
    EXPECT_TRUE(HandOut().empty());
    EXPECT_TRUE(PollLogLines().empty());

    relay->SetCommandAnswers("[{\"status\": 404, \"body\": \"x-ziv-command-register: 3\"}]");
    manager.PollForCommands(RelayQueryAuthentication());
    EXPECT_EQ(PollLogLines(), std::vector<std::string>{"PollForCommands: GetURL failed"});
    EXPECT_TRUE(HandOut().empty());
}

TEST_F(CommandPolling, CommandLinesBecomeCommandsOnlyWhenTheirIdIsNew) {
    struct Row {
        const char* what;
        std::vector<ControlCommand> udp;  // told before the poll
        std::string body;
        std::vector<ControlCommand> expected;
    };
    ControlCommand udpRegister = Command(ClientCommand::Register);
    udpRegister.messageId = 41;
    ControlCommand udpResend = Command(ClientCommand::ResendReport, 1, 2);
    udpResend.messageId = 8;
    const std::vector<Row> rows = {
        {"a Register with the id of the last UDP Register", {udpRegister}, "x-ziv-command-register: 41\r\n", {}},
        {"a Register with another id", {udpRegister}, "x-ziv-command-register: 42\r\n",
         {Command(ClientCommand::Register)}},
        {"a ForceRefresh with only an id", {}, "x-ziv-command-forcerefresh: 17\r\n",
         {Command(ClientCommand::ForceRefresh)}},
        {"a ForceRefresh with a version", {}, "x-ziv-command-forcerefresh: 17 903\r\n",
         {Command(ClientCommand::ForceRefresh, 903)}},
        {"a ForceRefresh with an accepted many-version site line", {},
         "x-ziv-command-forcerefresh: 17 903\r\nx-ziv-command-hasiteversion: http://nowhere/s 1 55\r\n",
         {Command(ClientCommand::ForceRefreshMV, 903)}},
        {"a ForceRefresh whose id is not a number", {}, "x-ziv-command-forcerefresh: 1x7 903\r\n", {}},
        {"a ResendReport", {}, "x-ziv-command-resendreport: 9 1 2\r\n",
         {Command(ClientCommand::ResendReport, 1, 2)}},
        {"a ResendReport with the id of the last UDP one", {udpResend}, "x-ziv-command-resendreport: 8 3 4\r\n", {}},
        {"a ResendReport of id 0", {}, "x-ziv-command-resendreport: 0 3 4\r\n", {}},
        {"a ResendReport without its second argument", {}, "x-ziv-command-resendreport: 9 3\r\n", {}},
        {"all three, handed out Register, ForceRefresh, ResendReport", {},
         "x-ziv-command-resendreport: 5 6 7\r\nx-ziv-command-forcerefresh: 4\r\nx-ziv-command-register: 3\r\n",
         {Command(ClientCommand::Register), Command(ClientCommand::ForceRefresh),
          Command(ClientCommand::ResendReport, 6, 7)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CommandPollingManagerOverride fresh;
        for (const ControlCommand& udp : row.udp)
            manager.NewMessageArrived(udp.command, udp.messageId, udp.argument1, udp.argument2);
        Poll(row.body);
        EXPECT_EQ(HandOut(), row.expected);
        // The same answer again brings nothing new.
        Poll(row.body);
        EXPECT_TRUE(HandOut().empty());
    }
}

TEST_F(CommandPolling, AUdpCopyClearsTheWaitingPolledCommand) {
    Poll("x-ziv-command-register: 3\r\nx-ziv-command-forcerefresh: 4 10\r\nx-ziv-command-resendreport: 5 6 7\r\n");
    manager.NewMessageArrived(ClientCommand::Register, 3, 0);
    manager.NewMessageArrived(ClientCommand::ResendReport, 5, 6, 7);
    EXPECT_EQ(HandOut(), std::vector<ControlCommand>{Command(ClientCommand::ForceRefresh, 10)});
}

TEST_F(CommandPolling, SiteVersionsQueueGatherCommandsHandedOutAfterTheOthers) {
    const std::string plain = SiteUrl("plain");
    const std::string current = SiteUrl("current");
    const std::string multi = SiteUrl("multi");
    Subscribe("Plain", plain, 3);
    Subscribe("Current", current, 5);
    const std::vector<uint32_t> parts = {2, 7, 0, 0};
    Subscribe("Multi", multi, 1, parts);
    const uint32_t multiCrc = CRC(WithoutTrailingZeroes(ConstManyVersionRef(parts.data(), parts.data() + 4)));

    std::string shouted = plain;
    for (char& c : shouted) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    Poll("x-ziv-command-siteversion: " + plain + " 9\r\n" +       // behind: queued
         "x-ziv-command-siteversion: " + current + " 5\r\n" +     // at its version: dropped
         "x-ziv-command-siteversion: " + SiteUrl("gone") + " 5\r\n" +  // no such site: dropped
         "x-ziv-command-hasiteversion: " + multi + " 1 " + std::to_string(multiCrc) + "\r\n");  // current
    ASSERT_EQ(manager.GatherCommands().size(), 1u);

    // Announced again: the queued entry is updated, not added; a URL in
    // other letter case matches the site but is an entry of its own.
    Poll("x-ziv-command-register: 1\r\n"
         "x-ziv-command-siteversion: " + plain + " 10\r\n" +
         "x-ziv-command-siteversion: " + shouted + " 11\r\n" +
         "x-ziv-command-hasiteversion: " + multi + " 1 " + std::to_string(multiCrc + 1) + "\r\n");
    const std::vector<GatherCommand> queued = {
        {Stringy(plain.c_str()), 10, false},
        {Stringy(shouted.c_str()), 11, false},
        {Stringy(multi.c_str()), multiCrc + 1, true},
    };
    EXPECT_EQ(manager.GatherCommands(), queued);

    // The checksum of the site's URL first, then the version.
    EXPECT_EQ(HandOut(), (std::vector<ControlCommand>{
                             Command(ClientCommand::Register),
                             Command(ClientCommand::GatherHash, UrlChecksum(plain), 10),
                             Command(ClientCommand::GatherHash, UrlChecksum(plain), 11),
                             Command(ClientCommand::GatherHashMV, UrlChecksum(multi), multiCrc + 1),
                         }));
    EXPECT_TRUE(manager.GatherCommands().empty());
}

TEST_F(CommandPolling, ARepeatedResendReportLeavesTheSiteLinesOfItsAnswer) {
    const std::string first = SiteUrl("first");
    const std::string second = SiteUrl("second");
    Subscribe("First", first, 1);
    Subscribe("Second", second, 1);
    Poll("x-ziv-command-resendreport: 6 1 2\r\nx-ziv-command-siteversion: " + first + " 2\r\n");
    EXPECT_EQ(HandOut(), (std::vector<ControlCommand>{Command(ClientCommand::ResendReport, 1, 2),
                                                      Command(ClientCommand::GatherHash, UrlChecksum(first), 2)}));
    Poll("x-ziv-command-register: 7\r\nx-ziv-command-resendreport: 6 1 2\r\n"
         "x-ziv-command-siteversion: " + second + " 4\r\n");
    EXPECT_EQ(HandOut(), (std::vector<ControlCommand>{Command(ClientCommand::Register),
                                                      Command(ClientCommand::GatherHash, UrlChecksum(second), 4)}));
}

TEST_F(CommandPolling, ABodyOfAMebibyteLessOneIsIgnored) {
    const std::string line = "x-ziv-command-register: 12\r\n";
    for (const size_t length : {CommandPollingManager::cMaxBodyBytes - 1, CommandPollingManager::cMaxBodyBytes,
                                CommandPollingManager::cMaxBodyBytes + 1}) {
        SCOPED_TRACE(length);
        CommandPollingManagerOverride fresh;
        Poll(line + std::string(length - line.size(), 'x'));
        const bool taken = length < CommandPollingManager::cMaxBodyBytes;
        EXPECT_EQ(HandOut().size(), taken ? 1u : 0u);
        // A longer body is cut off as it arrives: the transfer fails.
        const bool cut = length > CommandPollingManager::cMaxBodyBytes;
        EXPECT_EQ(PollLogLines(), cut ? std::vector<std::string>{"PollForCommands: GetURL failed"}
                                      : std::vector<std::string>{});
    }
}

TEST_F(CommandPolling, AnAnswerThatCannotBeReadIsLogged) {
    {
        FileSystemCallsOverride calls;
        calls.Calls().PRead = [](int, void*, size_t, off_t) -> ssize_t {
            errno = EIO;
            return -1;
        };
        Poll("x-ziv-command-register: 12\r\n");
    }
    EXPECT_EQ(PollLogLines(), std::vector<std::string>{"PollForCommands: Error parsing response"});
    EXPECT_TRUE(HandOut().empty());
}

}  // namespace
