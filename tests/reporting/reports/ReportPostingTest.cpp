// The report manager's post to the test relay's report service, its timing
// (DoWork over an injected clock) and the run of failed posts that forces a
// new registration.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "reporting/reports/ReportManager.h"

#include "crypto/masthead/TavrelCertificate.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/notations/NotationReference.h"
#include "reporting/ReportingHooks.h"
#include "reporting/reports/ReportSequenceData.h"
#include "runtime/options/OptionsManager.h"
#include "sites/gathering/GatheredFileListCheck.h"
#include "support/AnalysisContent.h"
#include "reporting/usage/ClientMeasureLogger.h"
#include "runtime/ClientConfigurationFixture.h"
#include "runtime/configuration/SettingStores.h"
#include "runtime/configuration/SettingValueAccess.h"
#include "runtime/control/ControlManager.h"
#include "runtime/processes/ProcessTable.h"
#include "runtime/storage/StoragePath.h"
#include "support/ClientLogEntries.h"
#include "support/HttpTestPeers.h"
#include "support/MastheadTestPKI.h"
#include "support/PeerProcess.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestRelay.h"
#include "support/TestSupport.h"
#include "transport/http/messages/AuthenticationHandler.h"
#include "transport/http/messages/HeaderHandler.h"

namespace {

using testsupport::ReadWholeFile;

// 2026-12-27 10:01:39 UTC.
constexpr int64_t cStartSeconds = 1798365699;
// One clock serves every test in these suites. The fixture installs it through its override and
// puts it back to the start time in SetUp, so a test never begins at the time another test left.
// Fixture constructors run before SetUp and still see the older time.
SimulatedClock gClock;
Instant Now() { return gClock.Now(); }
// An Instant is built from microseconds, so whole seconds are multiplied by 1000000 here. DoWorkAt
// works in microseconds as well, which lets a test step one microsecond past a limit.
Instant AtSeconds(int64_t seconds) { return Instant(seconds * 1000000); }

// The ASSERT inside returns only from this helper, so a test goes on after a failed setting,
// though it is marked as failed. Because the helper returns void, a fixture constructor can use
// it, where an ASSERT could not stand directly.
void Set(const std::string& key, const std::string& value) {
    ASSERT_TRUE(SetSettingValueString(key.c_str(), value.c_str())) << key;
}

// The search resumes one character after the start of the last match, not after its end, so
// overlapping matches count: "aa" is found twice in "aaa". The event sentences counted below do
// not overlap themselves, so for them this is the plain number of occurrences.
size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// Base of the suites that drive the report manager. Its members replace the clock, the storage
// root, the client log, the event file and the manager. They are built in the order declared and
// destroyed in reverse, so the manager override is made last and goes first, while the storage and
// logs it may use still stand. Keep that order when adding a member.
class ReportManagerFixture : public testconfig::EmptyClientFileTest {
protected:
    ClockOverride m_clock{gClock};
    void SetUp() override {
        gClock.SetNow(AtSeconds(cStartSeconds));
        // Remembered so that TearDown withdraws only a registration request raised by the test
        // itself, and leaves one that was already standing before it.
        m_wasForcedToRegister = ControlManager::The().GetForceRegister();
    }
    // The control manager is not replaced by this fixture, so a reset or registration request left
    // pending would reach the next test. A pending reset alone would stop each of its reports at
    // the first gate.
    void TearDown() override {
        ControlManager::The().ClearClientResetPending();
        if (!m_wasForcedToRegister && ControlManager::The().GetForceRegister()) ControlManager::The().Registered();
    }
    // Gives the whole event text since the file was begun, or an empty string while there is no
    // file. A test that wants only the new events takes the length beforehand and cuts that many
    // characters off the front.
    std::string Events() const { return testsupport::PathExists(m_events) ? ReadWholeFile(m_events) : ""; }

    // Creates the directory and hands its path back, so that this can happen inside the
    // initializer of the storage override, which needs its root while the members are still being
    // built.
    static std::string Made(const std::string& path) {
        std::filesystem::create_directories(path);
        return path;
    }

    bool m_wasForcedToRegister = false;
    testsupport::StoragePathOverride m_storage{Made(dir / "root")};
    testsupport::LogOverride m_log;
    // Must stay declared before the event override below, which takes this path in its own
    // initializer.
    std::string m_events = dir / "events.txt";
    testsupport::EMsgOverride m_emsg{4294967295u, m_events};
    ReportManagerOverride m_manager;
};

// ---- the post --------------------------------------------------------------

class ReportPostTest : public ReportManagerFixture {
protected:
    // One relay serves the whole suite, and derived suites that inherit this function get a relay
    // of their own in turn. Its list of posts grows from test to test and its last set answer
    // stays in force, so tests compare with a count taken beforehand rather than with a fixed
    // number.
    static void SetUpTestSuite() { s_relay = new testsupport::TestRelay({}); }
    static void TearDownTestSuite() {
        delete s_relay;
        s_relay = nullptr;
    }
    std::string Url() const { return s_relay->URL("/cgi-bin/quellport/PostResults.exe"); }

    static testsupport::TestRelay* s_relay;
};

testsupport::TestRelay* ReportPostTest::s_relay = nullptr;

// Posts the same file once for each kind of answer the relay can give. Each row expects exactly
// one post to arrive, with body and headers unchanged, whatever the answer is. Only the return
// value, the client log and the events tell an accepted report from one that was not.
TEST_F(ReportPostTest, OnlyStatusOneFromASuccessfulTransferIsAccepted) {
    const std::string report = dir / "__report";
    // The body holds a zero byte and a byte that is not valid UTF-8. Code that handled the report
    // as a C string would cut it at the zero byte, and the comparison with the posted body would
    // then fail.
    testsupport::WriteWholeFile(report, std::string("ResultsMessageVersion: 1.4\r\n\r\n===\r\n") + '\0' + "\xff end");
    const struct {
        const char* answer;
        bool accepted;
        // The post-report event's text; empty: none.
        const char* eventText;
    } rows[] = {
        {"accept", true, ""},
        {"refuse", false, "0"},
        {"bare", false, "Success."},
        {"error", false, "1"},
        {"silent", false, nullptr},
    };
    AuthenticationHandler credentials;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.answer);
        s_relay->SetReportAnswer(row.answer);
        const size_t before = s_relay->PostedReports().size();
        const std::string eventsBefore = Events();
        EXPECT_EQ(ReportManager::The().PostReport(Url().c_str(), report.c_str(), credentials), row.accepted);

        const std::vector<testsupport::TestRelay::PostedReport> posts = s_relay->PostedReports();
        ASSERT_EQ(posts.size(), before + 1);
        const testsupport::TestRelay::PostedReport& post = posts.back();
        EXPECT_EQ(post.body, ReadWholeFile(report));
        EXPECT_EQ(post.head.rfind("POST /cgi-bin/quellport/PostResults.exe HTTP/1.", 0), 0u) << post.head;
        // The five headers are looked for as one block, so their order, the letter case and the
        // missing space after "content-type:" are all checked. Another header slipped in between
        // them would fail the test too.
        const std::string fixed =
            "User-Agent: (Tavrel ZIVClient " + std::string(cClientVersionText) +
            ")\r\nx-tavrel-itclient: 1\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n"
            "content-type:application/x-tavrel-itclient-report\r\n";
        EXPECT_NE(post.head.find(fixed), std::string::npos) << post.head;

        // Only what this row added to the events is examined. Without the cut, an error event from
        // an earlier row would satisfy or spoil the checks of a later one.
        const std::string newEvents = Events().substr(eventsBefore.size());
        if (row.accepted) {
            EXPECT_TRUE(testsupport::ClientLogHas("Report posted successfully."));
            EXPECT_EQ(newEvents.find("PostReportError"), std::string::npos) << newEvents;
        } else {
            EXPECT_TRUE(testsupport::ClientLogHas("Error posting report to: " + Url()));
            // A null text means that the row does not fix the wording. The check after this block
            // still demands that the failure left some event behind.
            if (row.eventText) {
                EXPECT_NE(newEvents.find(row.eventText), std::string::npos) << newEvents;
            }
            EXPECT_FALSE(newEvents.empty());
        }
    }
    // No URL: nothing posted, nothing logged.
    const size_t before = s_relay->PostedReports().size();
    EXPECT_FALSE(ReportManager::The().PostReport("", report.c_str(), credentials));
    EXPECT_EQ(s_relay->PostedReports().size(), before);
}

// tinyproxy challenges the first post with 407 and resets the connection
// without reading the body; the post answers the challenge and goes again.
TEST_F(ReportPostTest, APostThroughAnAuthenticatingProxy) {
    testsupport::TinyProxy proxy("puser", "ppass", 0);
    const std::string report = dir / "__report";
    // All of these 100000 bytes must reach the relay on the second try, so the post has to start
    // the file again from its beginning after the first connection is reset.
    testsupport::WriteWholeFile(report, std::string(100000, 'r'));
    const std::string url =
        "http://localhost:" + std::to_string(s_relay->Port()) + "/cgi-bin/quellport/PostResults.exe";
    s_relay->SetReportAnswer("accept");

    AuthenticationHandler credentials;
    credentials.Set("puser", "ppass", "", "", "127.0.0.1", static_cast<uint16_t>(proxy.Port()));
    const size_t before = s_relay->PostedReports().size();
    EXPECT_TRUE(ReportManager::The().PostReport(url.c_str(), report.c_str(), credentials)) << Events();
    const std::vector<testsupport::TestRelay::PostedReport> posts = s_relay->PostedReports();
    // The challenged first try ends at the proxy and never reaches the relay. One call to
    // PostReport therefore adds a single post, although it made two tries.
    ASSERT_EQ(posts.size(), before + 1);
    EXPECT_EQ(posts.back().body, ReadWholeFile(report));
    EXPECT_NE(posts.back().head.find("x-tavrel-itclient: 1\r\n"), std::string::npos);

    // With a wrong password the proxy lets nothing through. The relay's count stays where the good
    // post left it, and the failure is logged under the URL of the report, not that of the proxy.
    AuthenticationHandler wrong;
    wrong.Set("puser", "nope", "", "", "127.0.0.1", static_cast<uint16_t>(proxy.Port()));
    EXPECT_FALSE(ReportManager::The().PostReport(url.c_str(), report.c_str(), wrong));
    EXPECT_EQ(s_relay->PostedReports().size(), before + 1);
    EXPECT_TRUE(testsupport::ClientLogHas("Error posting report to: " + url));
}

// ---- a whole report ------------------------------------------------------

std::string Plain(uint64_t id) {
    return "X-Kestle-Id: " + std::to_string(id) + "\r\nContent-Type: text/plain\r\n\r\nfixlet\r\n";
}

// Adds a content site with the items 30 and 31, an action site with its epoch file, and a usage
// logger, so that SendChangesOnce can build and post a whole report to the suite's relay. The
// constructor names that relay as the report URL, so the relay must exist before any object of
// this class is made.
class ReportSendTest : public ReportPostTest {
protected:
    ReportSendTest() {
        m_content.AddFile(m_content.contentSite, "content.zkm", testsupport::ContentFile({Plain(30), Plain(31)}));
        testsupport::WriteWholeFile(std::string(m_content.actionSite.SiteDirectory().FullPathName()) + "/" +
                                        cActionSiteEpochFile,
                                    "epoch-1\n");
        OptionsManager::The().SetReportUrl(Stringy(Url().c_str()));
        // Send relies on this value: it moves the clock 16 seconds before each try, which is just
        // past the 15 second minimum.
        Set("_ZIVClient_Report_MinimumInterval", "15");
    }
    // Finds the position of an item in the index by its id, since the index calls take positions.
    // An unknown id marks the test as failed but still returns 0, so the lines that follow then
    // act on the first item.
    uint32_t At(uint64_t id) {
        AdviceList& index = AdviceList::TheAdviceList();
        for (uint32_t i = 0; i < index.GetLength(); ++i)
            if (index[i].Id() == id) return i;
        ADD_FAILURE() << "no item " << id;
        return 0;
    }
    bool Notified(uint64_t id) { return AdviceList::TheAdviceList()[At(id)].Has(Notation::cUserNotify); }
    // Makes one committed try to send. The clock first moves past the minimum interval, so that
    // gate does not stop the try. After a refused post the retry gate can still do so, which is
    // why tests reset the failure time between tries.
    bool Send() {
        AuthenticationHandler credentials;
        gClock.SetNow(gClock.Now() + TimeInterval::Seconds(16));
        return ReportManager::The().SendChangesOnce(true, m_logger, credentials);
    }
    std::string FullReportMarker() const {
        return std::string(StoragePath::GetGlobalLocation().FullPathName()) + "/__fullReportNeeded";
    }

    testsupport::AnalysisContent m_content;
    // The three files lie in the test's own directory, so no measure is carried over from another
    // test. The logger samples the shared process table, whose time one test below sets apart from
    // the report clock.
    ClientMeasureLogger m_logger{FileLocation((dir / "m.log").c_str()), FileLocation((dir / "m.tmp").c_str()),
                                 FileLocation((dir / "m.tim").c_str()), ClientMeasureLogger::cDefaultIntervalSeconds,
                                 ProcessTable::TheProcessTable()};
};

// Goes through three tries: nothing to report, a refused post and an accepted one. The refused
// post must leave the sequence number and the item's notify mark as they were, so that the same
// change goes out again. Only acceptance clears the mark and raises the number.
TEST_F(ReportSendTest, APostedReportAdvancesTheNumberAndAFailedOneKeepsEveryMark) {
    OptionsManager& options = OptionsManager::The();
    AdviceList& index = AdviceList::TheAdviceList();
    // Nothing changed: nothing posted, the pending flag goes.
    for (uint64_t id : {30, 31}) index.SetUserNotify(At(id), false);
    ReportManager::The().SetReportPending();
    const size_t posts = s_relay->PostedReports().size();
    EXPECT_FALSE(Send());
    EXPECT_FALSE(ReportManager::The().ReportPending());
    EXPECT_EQ(s_relay->PostedReports().size(), posts);
    EXPECT_NE(Events().find("Not sending report because nothing changed on client."), std::string::npos);

    // Makes a change worth reporting: a new relevance for the item together with its notify mark.
    // Both marks were cleared above, so this item alone makes the next report due.
    index.Record(At(30)).SetRelevant(true, At(30), LogMessage::cEvaluated);
    index.SetUserNotify(At(30), true);
    const uint32_t sequence = options.GetReportSequenceNumber();
    s_relay->SetReportAnswer("refuse");
    EXPECT_FALSE(Send());
    // On failure only the last 3000 characters of the events are printed, because the cause lies
    // at their end. Shorter text is printed from its start, which keeps the subtraction from going
    // below zero.
    ASSERT_EQ(s_relay->PostedReports().size(), posts + 1) << Events().substr(Events().size() > 3000 ? Events().size() - 3000 : 0);
    EXPECT_TRUE(Notified(30));
    EXPECT_EQ(options.GetReportSequenceNumber(), sequence);
    EXPECT_FALSE(testsupport::PathExists(FullReportMarker()));  // put back as it was: absent
    EXPECT_NE(ReportManager::The().LastReportFailure(), Instant::Never());

    // The retry timer's next try has passed: the report goes.
    ReportManager::The().ResetLastReportFailureTime();
    s_relay->SetReportAnswer("accept");
    EXPECT_TRUE(Send());
    const std::vector<testsupport::TestRelay::PostedReport> sent = s_relay->PostedReports();
    ASSERT_EQ(sent.size(), posts + 2);
    EXPECT_FALSE(Notified(30));
    EXPECT_EQ(options.GetReportSequenceNumber(), sequence + 1);
    {
        // The item's notation keeps the number the report was sent under, while the option already
        // holds the next one. With a number of 10 before the send, the item shows 10 and the
        // option 11.
        NotationReference notation(index.Record(At(30)));
        EXPECT_EQ(notation->ReportSequence(), sequence);
    }
    EXPECT_FALSE(testsupport::PathExists(FullReportMarker()));
    EXPECT_NE(Events().find("ReportManager - report sent successfully."), std::string::npos);
}

// The report's text as the relay received it.
std::string PostedText(const testsupport::TempDir& dir, const std::string& body) {
    // The body is written to a file and handed to a script, which gives back the text inside. Each
    // call overwrites the same file, so a caller must keep the returned text rather than read the
    // file again later.
    const std::string file = dir / "posted.bin";
    testsupport::WriteWholeFile(file, body);
    const testsupport::ProcessResult result = testsupport::RunPython("reporting/reports/report_body.py", {file});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

// Sends a partial report and then a full one. The partial refresh starts at 7 while the report
// number is 10: results recorded at 8 are sent again, those at 5 are left out, and those without a
// recorded number go along. The full report that follows is number 11 and covers the range from 0.
TEST_F(ReportSendTest, PartialAndFullRefreshNumbersResultsAndCarbonCopies) {
    OptionsManager& options = OptionsManager::The();
    const std::string local = m_content.actionSite.LocalDirectory().FullPathName();
    const std::string copies = dir / "copies";
    ASSERT_TRUE(UnixPlatform::ZIVGlobalOptionStore().SetString("CarbonCopyPath", ConstData(copies)));
    options.SetReportSequenceNumber(10);
    const uint32_t lastFull = options.GetLastFullReportSequenceNumber();
    // Recorded numbers: __1 at 8 (reported), __2 at 5 (too old), __3 never.
    {
        ReportSequenceData data(StoragePath::GetGlobalLocation(), "ReportSequenceData");
        data.UpdateLastReportNumber(ConstData("__1"), 8);
        data.UpdateLastReportNumber(ConstData("__2"), 5);
        data.Save();
    }
    for (const char* name : {"__1.qid", "__2.qid", "__3.qid"}) testsupport::WriteWholeFile(local + "/" + name, std::string(name) + " old\r\n");
    testsupport::WriteWholeFile(local + "/__4.qtp", "__4 new\r\n");
    // An earlier copy of report 10 stays as it is.
    std::filesystem::create_directories(copies);
    // Carbon copies are named by the report number as eight hexadecimal digits, so report 10 would
    // be written to 0000000a.txt. Since that name is taken, the earlier content must survive the
    // send.
    testsupport::WriteWholeFile(copies + "/0000000a.txt", "earlier");

    ReportManager::The().SetPartialRefresh(7);
    AdviceList::TheAdviceList().Record(At(30)).SetRelevant(true, At(30), LogMessage::cEvaluated);
    const size_t posts = s_relay->PostedReports().size();
    ASSERT_TRUE(Send()) << Events();
    std::vector<testsupport::TestRelay::PostedReport> sent = s_relay->PostedReports();
    ASSERT_EQ(sent.size(), posts + 1);
    std::string text = PostedText(dir, sent.back().body);
    EXPECT_NE(text.find("ReportSequenceRangeStart: 7\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ReportSequenceRangeEnd: 10\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("__1.qid old"), std::string::npos) << text;
    EXPECT_EQ(text.find("__2.qid old"), std::string::npos) << text;
    EXPECT_NE(text.find("__3.qid old"), std::string::npos) << text;
    EXPECT_NE(text.find("__4 new"), std::string::npos) << text;
    EXPECT_EQ(options.GetReportSequenceNumber(), 11u);
    // A partial report raises the ordinary number from 10 to 11 but does not count as a full one,
    // so the last full number stays as it was.
    EXPECT_EQ(options.GetLastFullReportSequenceNumber(), lastFull);
    EXPECT_FALSE(ReportManager::The().PartialRefreshPending());
    // The new results are now the reported ones.
    EXPECT_FALSE(testsupport::PathExists(local + "/__4.qtp"));
    // The change from ".qtp" to ".qid" is what marks results as reported. It happens only after an
    // accepted post; the failed full report in the next test leaves its ".qtp" file in place.
    EXPECT_EQ(ReadWholeFile(local + "/__4.qid"), "__4 new\r\n");
    EXPECT_EQ(ReadWholeFile(copies + "/0000000a.txt"), "earlier");

    // A full report: range start 0, its number becomes the last full one, and
    // its plain copy is written under the next number.
    ReportManager::The().SetRefreshPending();
    ASSERT_TRUE(Send()) << Events();
    sent = s_relay->PostedReports();
    text = PostedText(dir, sent.back().body);
    EXPECT_NE(text.find("ReportSequenceRangeStart: 0\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ReportSequenceRangeEnd: 11\r\n"), std::string::npos) << text;
    EXPECT_EQ(options.GetLastFullReportSequenceNumber(), 11u);
    EXPECT_EQ(options.GetReportSequenceNumber(), 12u);
    // Report 11 gives the name 0000000b.txt. The copy must equal the text the script read out of
    // the posted body, so both hold the same report.
    EXPECT_EQ(ReadWholeFile(copies + "/0000000b.txt"), text);
    EXPECT_FALSE(testsupport::PathExists(FullReportMarker()));
}

// A full refresh must outlive a failed post. The marker file, the pending flag, the notify mark
// and the new results all have to be there afterwards, or the client would take the full report as
// delivered.
TEST_F(ReportSendTest, AFailedFullReportPutsTheMarkerBack) {
    const std::string results = std::string(m_content.actionSite.LocalDirectory().FullPathName()) + "/__5.qtp";
    testsupport::WriteWholeFile(results, "__5 new\r\n");
    ReportManager::The().SetRefreshPending();
    ASSERT_TRUE(testsupport::PathExists(FullReportMarker()));
    s_relay->SetReportAnswer("silent");
    AdviceList::TheAdviceList().Record(At(31)).SetRelevant(true, At(31), LogMessage::cEvaluated);
    AdviceList::TheAdviceList().SetUserNotify(At(31), true);
    EXPECT_FALSE(Send());
    EXPECT_TRUE(testsupport::PathExists(FullReportMarker()));
    EXPECT_TRUE(ReportManager::The().RefreshPending());
    EXPECT_TRUE(Notified(31));
    EXPECT_EQ(ReadWholeFile(results), "__5 new\r\n");
    // Shows that the report was really built and did arrive with the new results. Without this
    // check, a send stopped by an earlier gate would leave the same state behind and pass.
    EXPECT_NE(PostedText(dir, s_relay->PostedReports().back().body).find("__5 new"), std::string::npos);
    // The relay outlives this test and keeps its last answer. Later tests of the suite that set
    // none of their own count on their reports being accepted.
    s_relay->SetReportAnswer("accept");
}

TEST_F(ReportSendTest, DeletedItemStoresGoContentSitesFirstAndLeaveWithASuccess) {
    // With both marks cleared the items give no reason to report, so the deleted item stores alone
    // must make each of the following reports due.
    for (uint64_t id : {30, 31}) AdviceList::TheAdviceList().SetUserNotify(At(id), false);
    const auto store = [](const Site& site) {
        return std::string(StoragePath::GetSiteDeletedStoreLocation(site.Name()).FullPathName());
    };
    const std::string content = store(m_content.contentSite);
    const std::string action = store(m_content.actionSite);
    // Writes both stores afresh, lifts the wait left by an earlier refused post, sets the relay's
    // answer and sends once. It returns whether the send succeeded, together with the text that
    // was posted, because a refused report still shows what was put into it.
    const auto storesSent = [&](const std::string& contentStore, const std::string& actionStore,
                                const char* answer) {
        testsupport::WriteWholeFile(content, contentStore);
        testsupport::WriteWholeFile(action, actionStore);
        ReportManager::The().ResetLastReportFailureTime();
        s_relay->SetReportAnswer(answer);
        const size_t before = s_relay->PostedReports().size();
        const bool sent = Send();
        EXPECT_EQ(s_relay->PostedReports().size(), before + 1) << Events();
        return std::make_pair(sent, PostedText(dir, s_relay->PostedReports().back().body));
    };

    // The action site's name sorts first in the site list, yet the content
    // site's store comes first, under its own header; the action site's
    // goes under the master action site's. A failed post keeps both.
    auto [sent, text] = storesSent("-77\r\n", "-88\r\n", "refuse");
    EXPECT_FALSE(sent);
    const size_t contentBlock = text.find("===\r\nSiteName: Content\r\n");
    const size_t actionBlock = text.find("===\r\nSiteName: ActionSite\r\n");
    ASSERT_NE(contentBlock, std::string::npos) << text;
    ASSERT_NE(actionBlock, std::string::npos) << text;
    EXPECT_LT(contentBlock, actionBlock);
    const size_t contentLine = text.find("SiteType: Kestle\r\n\r\n-77\r\n", contentBlock);
    // The line must stand between the two site headers, and so under the content site's. A missing
    // line fails here as well, because npos is the largest value and cannot be less than the
    // block's position.
    EXPECT_LT(contentLine, actionBlock) << text;
    EXPECT_NE(text.find("SiteType: Kestle\r\n\r\n-88\r\n", actionBlock), std::string::npos) << text;
    EXPECT_TRUE(testsupport::PathExists(content));
    EXPECT_TRUE(testsupport::PathExists(action));

    // A store that cannot go into a report is dropped; the next one goes.
    std::tie(sent, text) = storesSent(std::string("\0-79\r\n", 6), "-89\r\n", "refuse");
    // The store was built with an explicit length of 6 to keep its leading zero byte; a bare
    // literal would have ended there and left an empty file.
    EXPECT_EQ(text.find("-79"), std::string::npos) << text;
    EXPECT_NE(text.find("-89\r\n"), std::string::npos) << text;
    // The rejected store is deleted although the post was refused, so it cannot come up again in
    // each later report. The action site's store was fit to send and stays until a post succeeds.
    EXPECT_FALSE(testsupport::PathExists(content));
    EXPECT_TRUE(testsupport::PathExists(action));

    // A success takes every store.
    std::tie(sent, text) = storesSent("-78\r\n", "-88\r\n", "accept");
    EXPECT_TRUE(sent);
    EXPECT_NE(text.find("-78\r\n"), std::string::npos) << text;
    EXPECT_FALSE(testsupport::PathExists(content));
    EXPECT_FALSE(testsupport::PathExists(action));
}

TEST_F(ReportSendTest, ASiteWithItemsWrittenIsSavedAndAFileErrorAbandonsTheReport) {
    const std::string data = StoragePath::GetSiteDataFileLocation(m_content.contentSite.Name()).FullPathName();
    // The file is removed first, so that finding it later proves that this report saved the site,
    // and that it was not left from the loading.
    std::filesystem::remove(data);
    AdviceList& index = AdviceList::TheAdviceList();
    index.Record(At(30)).SetRelevant(true, At(30), LogMessage::cEvaluated);
    index.SetUserNotify(At(30), true);
    AuthenticationHandler credentials;
    const size_t posts = s_relay->PostedReports().size();
    // Without commit none of the bookkeeping runs: the save is the item walk's.
    gClock.SetNow(gClock.Now() + TimeInterval::Seconds(16));
    // The first argument is the commit switch. With false the report is still built and posted,
    // but the notify mark stays, as it would after a failure.
    EXPECT_FALSE(ReportManager::The().SendChangesOnce(false, m_logger, credentials));
    EXPECT_EQ(s_relay->PostedReports().size(), posts + 1);
    EXPECT_TRUE(testsupport::PathExists(data));
    EXPECT_TRUE(Notified(30));

    // The report file cannot be made: the first item line fails.
    const std::string report =
        std::string(StoragePath::GetDataLocation().FullPathName()) + "/" + StoragePath::cRESERVED_FILENAME_REPORT;
    // A directory now stands where the report file belongs, so the file cannot be opened. The
    // entry inside keeps a plain delete from clearing the directory out of the way, since only an
    // empty directory can be removed like that.
    std::filesystem::create_directories(report + "/held");
    EXPECT_FALSE(Send());
    std::filesystem::remove_all(report);
    EXPECT_EQ(s_relay->PostedReports().size(), posts + 1);
    EXPECT_TRUE(testsupport::ClientLogHas("Error building kestle relevance for report: "));
    EXPECT_TRUE(testsupport::ClientLogHas("Error building or posting report: "));
    EXPECT_NE(Events().find("Error reporting Kestle state."), std::string::npos);
    // An abandoned build still counts as an attempt, so the minimum interval runs from it. Send
    // moves the clock before the call and nothing moves it afterwards, which makes the exact
    // comparison possible.
    EXPECT_EQ(ReportManager::The().LastSendAttempt(), gClock.Now());
    EXPECT_TRUE(Notified(30));
    // The next attempt goes.
    EXPECT_TRUE(Send()) << Events();
    // The mark survived both the send without commit and the abandoned one, and goes only now. No
    // failure time had to be reset first: a report that was never posted does not start the retry
    // wait.
    EXPECT_FALSE(Notified(30));
}

// For each post a peer process notes whether the full report marker exists at that moment. The
// rows build on each other: the failed full report leaves the marker, the successful one removes
// it, and the last row needs it gone. Changing their order would break the check made before the
// send.
TEST_F(ReportSendTest, TheMarkerStandsDuringEveryPostAndTheUsageLogGetsTheNextNumber) {
    OptionsManager& options = OptionsManager::The();
    m_logger.Startup();
    // The usage log takes the process table's time, not the report's.
    const Instant sampled = AtSeconds(cStartSeconds - 4000);
    // This time lies 4000 seconds before the start of the report clock, so the later check can
    // tell which of the two clocks the usage log took its time from.
    ProcessTable::TheProcessTable().BeginLoop(sampled);
    const std::string record = dir / "marker.txt";
    const struct {
        const char* status;
        bool fullReport;
        // What the marker's presence is after the post.
        bool markerAfter;
    } rows[] = {
        {"0", false, false},
        {"0", true, true},
        {"1", true, false},
        {"1", false, false},
    };
    std::string seen;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.status) + (row.fullReport ? " full" : " changes"));
        const std::string script = std::string(ZIV_TEST_SOURCE_DIR) + "/reporting/reports/marker_peer.py";
        // A fresh peer runs for each row and ends with it. The first line it prints is the port to
        // post to, so the URL cannot be made before the peer has started.
        testsupport::PeerProcess peer({ZIV_PYTHON, script, FullReportMarker(), record, row.status}, true);
        const std::string url = "http://127.0.0.1:" + peer.FirstLine() + "/cgi-bin/quellport/PostResults.exe";
        options.SetReportUrl(Stringy(url.c_str()));
        if (row.fullReport) ReportManager::The().SetRefreshPending();
        EXPECT_EQ(testsupport::PathExists(FullReportMarker()), row.fullReport);
        AdviceList::TheAdviceList().Record(At(30)).SetRelevant(true, At(30), LogMessage::cEvaluated);
        AdviceList::TheAdviceList().SetUserNotify(At(30), true);
        ReportManager::The().ResetLastReportFailureTime();
        const uint32_t sequence = options.GetReportSequenceNumber();
        EXPECT_EQ(Send(), *row.status == '1') << Events();
        // The record file grows by one line for each post and is compared as a whole. After the
        // third row it must hold "present" three times, so a report of changes only has the marker
        // standing during its post too.
        seen += "present\n";
        EXPECT_EQ(testsupport::PathExists(record) ? ReadWholeFile(record) : "", seen);
        EXPECT_EQ(testsupport::PathExists(FullReportMarker()), row.markerAfter);
        if (*row.status == '1') {
            EXPECT_EQ(options.GetReportSequenceNumber(), sequence + 1);
            // The logger is given the number of the next report, not of the one just sent: if the
            // report went as 11, the usage log holds 12.
            EXPECT_EQ(m_logger.LastReportNumber(), sequence + 1);
            EXPECT_EQ(m_logger.LastReportTime(), sampled);
        }
    }
    // The last peer ended with its row, so the options should not go on naming its port.
    options.SetReportUrl(Stringy(Url().c_str()));
}

bool Compatible() { return true; }
bool NotCompatible() { return false; }

// Without a usable certificate, a required encryption stops the report before anything is posted,
// whether the server or the masthead is the cause. With optional encryption the report still goes,
// in clear text.
TEST_F(ReportSendTest, EncryptionRequiredOrOptionalWithoutACertificate) {
    HookOverride<ReportingHooks> reporting;
    const size_t posts = s_relay->PostedReports().size();
    const auto sendChanged = [&] {
        AdviceList::TheAdviceList().Record(At(30)).SetRelevant(true, At(30), LogMessage::cEvaluated);
        AdviceList::TheAdviceList().SetUserNotify(At(30), true);
        return Send();
    };
    Set("_ZIVClient_Report_Encryption", "Required");
    reporting.Hooks().IsEncryptionCompatible = &NotCompatible;
    ReportManager::The().ForceReport();
    EXPECT_FALSE(sendChanged());
    // The gate that stopped the report also took the force request. A caller that still wants the
    // report at once has to ask for it again.
    EXPECT_FALSE(ReportManager::The().ForceReportPending());
    EXPECT_NE(Events().find("Not sending report; encryption required and server is not compatible."),
              std::string::npos);
    // A compatible server, but the action site has no masthead to take the
    // certificate from.
    reporting.Hooks().IsEncryptionCompatible = &Compatible;
    EXPECT_FALSE(sendChanged());
    EXPECT_TRUE(testsupport::ClientLogHas(
        "Not sending report; encryption required and failure loading encryption certificate from masthead."));
    EXPECT_EQ(s_relay->PostedReports().size(), posts);

    // Optional: the report goes in clear text, and that is logged once.
    Set("_ZIVClient_Report_Encryption", "optional");
    EXPECT_TRUE(sendChanged());
    EXPECT_TRUE(sendChanged());
    EXPECT_EQ(s_relay->PostedReports().size(), posts + 2);
    size_t logged = 0;
    // Each entry that holds the sentence adds one, since a true comparison counts as 1. Two
    // reports went in clear text, so a count of 1 shows that the second did not log it again.
    for (const std::string& entry : testsupport::ClientLogEntries())
        logged += entry.find("Failed to load encryption certificate from masthead; optional encryption; "
                             "sending report in cleartext.") != std::string::npos;
    EXPECT_EQ(logged, 1u);
    EXPECT_NE(PostedText(dir, s_relay->PostedReports().back().body).find("30\r\n"), std::string::npos);
    // Optional with a server that cannot decrypt: clear text, no certificate
    // looked for.
    reporting.Hooks().IsEncryptionCompatible = &NotCompatible;
    EXPECT_TRUE(sendChanged());
}

// A masthead carrying an encryption certificate: the posted report opens
// with `openssl cms -decrypt` and the certificate's key.
class EncryptedReportSendTest : public ReportSendTest {
protected:
    static void SetUpTestSuite() {
        // These static functions hide those of the base suite, which are then not run by
        // themselves. The relay has to be made here, because the base constructor asks it for its
        // URL.
        ReportSendTest::SetUpTestSuite();
        InitializeOpenSSL(false);
        s_pki = new mastheadtest::MastheadPKI();
        s_pki->Owner("owner", "action", mastheadtest::MastheadPKI::StandardOwnerSubject());
        s_pki->PKI().MakeKey("encryption", true);
        s_pki->PKI().Issue("encryption", "/CN=Report Encryption", "owner", cryptotest::cLeaf, 40);
        // The masthead carries the text of the encryption certificate, so the key must be made and
        // the certificate issued before the masthead is signed.
        s_pki->Sign(mastheadtest::MastheadProper(mastheadtest::ProductFamilyHeaders(),
                                                 {{"text/plain", "Encryption-Certificate",
                                                   ReadWholeFile(s_pki->PKI().Pem("encryption"))}}),
                    "owner", {"owner", "action"}, "masthead");
    }
    static void TearDownTestSuite() {
        delete s_pki;
        s_pki = nullptr;
        ReportSendTest::TearDownTestSuite();
    }
    // The masthead is put where the action site's is looked up, since the certificate is taken
    // from there. The hook reports a server that can decrypt; otherwise optional encryption would
    // fall back to clear text without looking for a certificate.
    EncryptedReportSendTest() {
        const std::string masthead =
            StoragePath::GetSiteMastheadLocation(m_content.actionSite.Name()).FullPathName();
        std::filesystem::create_directories(std::filesystem::path(masthead).parent_path());
        testsupport::WriteWholeFile(masthead, ReadWholeFile(s_pki->Path("masthead")));
        m_reporting.Hooks().IsEncryptionCompatible = &EncryptingServer;
    }
    static bool EncryptingServer() { return true; }

    static mastheadtest::MastheadPKI* s_pki;
    // Loaded when each test object is built, so the suite's keys must exist by then. It stays
    // declared before the trust anchor override, which takes it in its initializer.
    AutoX509 m_root = s_pki->Load("root");
    TrustAnchorOverride m_anchor{m_root};
    HookOverride<ReportingHooks> m_reporting;
};

mastheadtest::MastheadPKI* EncryptedReportSendTest::s_pki = nullptr;

// Sends one report under each setting and decrypts both with the certificate's key. The test
// before this suite writes "Required" and "optional" and this one "required" and "Optional", so
// between them each word is tried in both forms of its first letter.
TEST_F(EncryptedReportSendTest, ThePostedReportOpensWithTheCertificatesKey) {
    const std::string copies = dir / "encrypted";
    ASSERT_TRUE(UnixPlatform::ZIVGlobalOptionStore().SetString("EncryptedCarbonCopyPath", ConstData(copies)));
    const uint32_t sequence = OptionsManager::The().GetReportSequenceNumber();
    for (const char* setting : {"required", "Optional"}) {
        SCOPED_TRACE(setting);
        Set("_ZIVClient_Report_Encryption", setting);
        AdviceList::TheAdviceList().Record(At(31)).SetRelevant(true, At(31), LogMessage::cEvaluated);
        AdviceList::TheAdviceList().SetUserNotify(At(31), true);
        ASSERT_TRUE(Send()) << Events();
    }
    const std::vector<testsupport::TestRelay::PostedReport> posts = s_relay->PostedReports();
    ASSERT_GE(posts.size(), 2u);
    // Walks back from the newest post. The last one carries the number sequence + 1 and the one
    // before it sequence, which is why the number is computed as sequence + 1 - back.
    for (size_t back = 0; back < 2; ++back) {
        SCOPED_TRACE(back);
        const std::string& body = posts[posts.size() - 1 - back].body;
        // The length of 8 keeps the zero byte that ends the header; without it the literal would
        // stop after seven characters and the comparison would fail.
        ASSERT_EQ(body.substr(0, 8), std::string("##SE001\0", 8));
        EXPECT_EQ(body.find("SiteName"), std::string::npos);
        // The encrypted copy is the posted report, named by its number.
        EXPECT_EQ(ReadWholeFile(copies + "/" + ReportManager::CarbonCopyName(sequence + 1 - back, ".enc").CString()),
                  body);
        testsupport::WriteWholeFile(s_pki->Path("report.se"), body);
        // The header takes up the first 8 bytes, and tail counts bytes from 1, so the encrypted
        // message begins at byte 9. What openssl writes is still in the report's own format and
        // goes through the same script as an unencrypted body.
        s_pki->PKI().Run("tail -c +9 report.se | openssl cms -decrypt -inform DER -recip encryption.pem -inkey "
                         "encryption.key -out report.sc");
        const std::string text = PostedText(dir, ReadWholeFile(s_pki->Path("report.sc")));
        EXPECT_NE(text.find("ReportSequenceRangeEnd: " + std::to_string(sequence + 1 - back) + "\r\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("===\r\nSiteName: Content\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\r\n+31\r\n"), std::string::npos) << text;
    }
}

TEST(CarbonCopyTest, EncryptedCopiesAreNamedByTheNumberAndNeverOverwritten) {
    testsupport::TempDir dir;
    const std::string report = dir / "report";
    testsupport::WriteWholeFile(report, "first");
    const std::string copies = dir / "enc";
    // The target directory does not exist yet, so the call has to create it. The name is the
    // number in lowercase hexadecimal, filled up to eight digits: 7 becomes 00000007.enc.
    ReportManager::CarbonCopyEncryptedReport(FileLocation(report.c_str()), FileLocation(copies.c_str()), 0x1234abcd);
    EXPECT_EQ(ReadWholeFile(copies + "/1234abcd.enc"), "first");
    testsupport::WriteWholeFile(report, "second");
    // The number is already taken, so the first copy must stay. The changed report text shows
    // whether the file was written again.
    ReportManager::CarbonCopyEncryptedReport(FileLocation(report.c_str()), FileLocation(copies.c_str()), 0x1234abcd);
    EXPECT_EQ(ReadWholeFile(copies + "/1234abcd.enc"), "first");
    ReportManager::CarbonCopyEncryptedReport(FileLocation(report.c_str()), FileLocation(copies.c_str()), 7);
    EXPECT_EQ(ReadWholeFile(copies + "/00000007.enc"), "second");
    // A directory that cannot be made is no error.
    ReportManager::CarbonCopyEncryptedReport(FileLocation(report.c_str()), FileLocation((report + "/x").c_str()), 7);
}

// ---- timing ----------------------------------------------------------------

class ReportTimingTest : public ReportManagerFixture {
protected:
    // How many reports DoWork started so far.
    size_t Sends() const { return Count(Events(), "Entering Reporting Logic."); }
    // Sets the clock to an offset from the fixed start, not from the current time, so a test can
    // also move it backwards. DoWork then decides by itself whether to resample the analyses and
    // whether to start a report.
    void DoWorkAt(int64_t microsecondsAfterStart) {
        gClock.SetNow(AtSeconds(cStartSeconds) + TimeInterval(microsecondsAfterStart));
        AuthenticationHandler credentials;
        ReportManager::The().DoWork(m_logger, credentials);
    }
    ClientMeasureLogger m_logger{FileLocation((dir / "m.log").c_str()), FileLocation((dir / "m.tmp").c_str()),
                                 FileLocation((dir / "m.tim").c_str()), ClientMeasureLogger::cDefaultIntervalSeconds,
                                 ProcessTable::TheProcessTable()};
};

// Checks both timers of DoWork at their edges with intervals of 15 and 5 seconds. An interval must
// be exceeded, not merely reached: at 15 s nothing starts, one microsecond later a report does.
// Because the pending reset stops each report early, the number of starts is read from the events.
TEST_F(ReportTimingTest, APendingReportGoesOncePerIntervalAndAtOnceWhenTheClockGoesBack) {
    Set("_ZIVClient_Report_MinimumInterval", "15");
    Set("_ZIVClient_Report_MinimumAnalysisInterval", "5");
    // Each report stops at its first gate and leaves the pending flag set.
    ControlManager::The().SetSoftClientResetPending();
    ReportManager::The().SetReportPending();
    constexpr int64_t s = 1000000;
    // Compares exactly, so the recorded time must be the clock's time at that DoWork call and not
    // a time rounded to the interval.
    const auto resampledAt = [](int64_t microseconds) {
        return ReportManager::The().MutableState().lastAnalysisResample ==
               AtSeconds(cStartSeconds) + TimeInterval(microseconds);
    };
    DoWorkAt(0);
    EXPECT_EQ(Sends(), 1u);
    EXPECT_TRUE(resampledAt(0));
    DoWorkAt(5 * s);
    EXPECT_TRUE(resampledAt(0));  // exactly the analysis interval: not yet
    DoWorkAt(5 * s + 1);
    EXPECT_TRUE(resampledAt(5 * s + 1));
    DoWorkAt(14 * s);
    DoWorkAt(15 * s);
    EXPECT_EQ(Sends(), 1u);  // exactly the report interval: not yet
    DoWorkAt(15 * s + 1);
    EXPECT_EQ(Sends(), 2u);
    DoWorkAt(29 * s);
    // The last report started at 15 s and one microsecond, so at 29 s just under 14 s have passed
    // and the next is not yet due. The last resampling was at 14 s, and its 5 s are long over.
    EXPECT_EQ(Sends(), 2u);
    EXPECT_TRUE(resampledAt(29 * s));
    // The clock is set back: the report and the resampling go at once.
    DoWorkAt(10 * s);
    EXPECT_EQ(Sends(), 3u);
    EXPECT_TRUE(resampledAt(10 * s));
    // Nothing pending: nothing sent, however long it has been.
    ReportManager::The().ClearReportPending();
    DoWorkAt(100 * s);
    EXPECT_EQ(Sends(), 3u);
}

// The cycles lie one second apart, far inside the 15 second interval, so only the force request
// can start these reports. It has to be made anew in each cycle.
TEST_F(ReportTimingTest, AForcedReportGoesEveryCycle) {
    Set("_ZIVClient_Report_MinimumInterval", "15");
    ControlManager::The().SetSoftClientResetPending();
    for (int cycle = 0; cycle < 4; ++cycle) {
        SCOPED_TRACE(cycle);
        ReportManager::The().ForceReport();
        DoWorkAt(cycle * 1000000);
        EXPECT_EQ(Sends(), static_cast<size_t>(cycle + 1));
        // The reset gate takes the force request.
        EXPECT_FALSE(ReportManager::The().ForceReportPending());
    }
    const std::string events = Events();
    EXPECT_EQ(Count(events, "Not sending report because client reset is pending."), 4u);
}

// ---- the gates -------------------------------------------------------------

TEST_F(ReportTimingTest, GatesStopInTheirOrder) {
    Set("_ZIVClient_Report_MinimumInterval", "15");
    ReportManager& manager = ReportManager::The();
    AuthenticationHandler credentials;
    ControlManager::The().SetHardClientResetPending();
    manager.ForceReport();
    // Calls SendChangesOnce directly, past the timing in DoWork, so that the gates inside it are
    // what stops the report.
    EXPECT_FALSE(manager.SendChangesOnce(true, m_logger, credentials));
    EXPECT_FALSE(manager.ForceReportPending());
    ControlManager::The().ClearClientResetPending();

    // Within the minimum interval of the last attempt, in either direction.
    manager.MutableState().lastSendAttempt = Now() + TimeInterval::Seconds(14);
    // The distance from the last attempt counts, not its direction. An attempt 14 s ahead of the
    // clock, as after the clock was set back, is as much under the 15 s as one 14 s behind it.
    EXPECT_FALSE(manager.SendChangesOnce(true, m_logger, credentials));
    manager.MutableState().lastSendAttempt = Now() - TimeInterval::Seconds(14);
    EXPECT_FALSE(manager.SendChangesOnce(true, m_logger, credentials));

    // After a failed post, nothing before the retry timer's next try.
    manager.MutableState().lastSendAttempt = Now() - TimeInterval::Seconds(100);
    // Noting a failed post also sets the time of the last attempt. It is therefore dated 100 s
    // back, or the interval gate would stop the report before the retry gate is reached.
    manager.NoteFailedPost(Now() - TimeInterval::Seconds(100));
    // The failure is marked at the present time, so the timer's next try still lies ahead when the
    // report is attempted below.
    manager.GetReportRetryTimer().MarkFailure(Now());
    EXPECT_FALSE(manager.SendChangesOnce(true, m_logger, credentials));

    const std::string events = Events();
    const char* sentences[] = {
        "Not sending report because client reset is pending.",
        "Not sending report because client minimum report interval has not yet been reached.",
        "Not sending report because client minimum report interval has not yet been reached.",
        "Not sending report; waiting for retry interval to timeout.",
    };
    // Each search begins just after the start of the previous match. This checks the order of the
    // sentences, and the repeated interval sentence has to appear a second time to be found again.
    size_t at = 0;
    for (const char* sentence : sentences) {
        SCOPED_TRACE(sentence);
        at = events.find(sentence, at);
        ASSERT_NE(at, std::string::npos) << events;
        ++at;
    }
    EXPECT_EQ(Count(events, "Entering Reporting Logic."), 4u);
}

// ---- failed posts ----------------------------------------------------------

TEST_F(ReportTimingTest, ARunOfFailedPostsForcesRegistrationAfterTheInterval) {
    Set("_ZIVClient_RelaySelect_ResistFailureIntervalSeconds", "600");
    ReportManager& manager = ReportManager::The();
    ASSERT_EQ(manager.LastReportFailure(), Instant::Never());
    // The request must be down at the start, or the check after the failure at exactly 600 s could
    // not show that the limit is still holding.
    if (ControlManager::The().GetForceRegister()) ControlManager::The().Registered();
    const Instant start = Now();

    manager.NoteFailedPost(start);
    EXPECT_EQ(manager.LastReportFailure(), start);
    manager.NoteFailedPost(start + TimeInterval::Seconds(300));
    // Later failures do not move this time: it marks the start of the run, and the limit is
    // measured from there. If it moved with each failure, steady failing would never reach the 600
    // s.
    EXPECT_EQ(manager.LastReportFailure(), start);
    manager.NoteFailedPost(start + TimeInterval::Seconds(600));
    EXPECT_FALSE(ControlManager::The().GetForceRegister());  // exactly 600 s: not yet
    manager.NoteFailedPost(start + TimeInterval::Seconds(601));
    EXPECT_TRUE(ControlManager::The().GetForceRegister());
    // Reaching the limit ends the run as well as asking for registration, so the next failure
    // counts as a first one again. The time of the last attempt is kept apart and still shows this
    // last failure.
    EXPECT_EQ(manager.LastReportFailure(), Instant::Never());
    EXPECT_EQ(manager.LastSendAttempt(), start + TimeInterval::Seconds(601));

    const std::string events = Events();
    const size_t first = events.find("ReportManager - Post Report First Failure.");
    const size_t waiting = events.find("ReportManager - Post Report Failure.  Waiting for limit to be exceeded.");
    const size_t limit = events.find("ReportManager - Post Report Failure limit exceeded. Triggering registration.");
    ASSERT_NE(first, std::string::npos) << events;
    ASSERT_NE(waiting, std::string::npos) << events;
    ASSERT_NE(limit, std::string::npos) << events;
    EXPECT_LT(first, waiting);
    EXPECT_LT(waiting, limit);
    // The failures at 300 s and 600 s both wait. The first failure and the one at 601 s have
    // sentences of their own.
    EXPECT_EQ(Count(events, "Waiting for limit to be exceeded."), 2u);

    // The run starts over; a clock set back ends a run at once.
    ControlManager::The().Registered();
    // This failure starts a new run at 700 s. The next is dated 650 s, before the run began, and
    // is taken as over the limit although only 50 s lie between them.
    manager.NoteFailedPost(start + TimeInterval::Seconds(700));
    manager.NoteFailedPost(start + TimeInterval::Seconds(650));
    EXPECT_TRUE(ControlManager::The().GetForceRegister());
}

// A full refresh takes the place of a pending partial one, and a partial request made while the
// full one stands is ignored. The start number 7 remains readable after that, so it means
// something only while a partial refresh is pending.
TEST_F(ReportTimingTest, RefreshRequests) {
    ReportManager& manager = ReportManager::The();
    manager.SetPartialRefresh(7);
    EXPECT_TRUE(manager.PartialRefreshPending());
    EXPECT_EQ(manager.PartialRefreshStart(), 7u);
    manager.SetRefreshPending();
    EXPECT_TRUE(manager.RefreshPending());
    EXPECT_FALSE(manager.PartialRefreshPending());
    EXPECT_TRUE(manager.ForceColumnUpdatePending());
    // A partial refresh while a full one is pending changes nothing.
    manager.SetPartialRefresh(3);
    EXPECT_FALSE(manager.PartialRefreshPending());
    EXPECT_EQ(manager.PartialRefreshStart(), 7u);
}

TEST_F(ReportTimingTest, TheManagerSendsItsLastEventAtTheEndOfTheRunNotAtExit) {
    ReportManager::The();
    EXPECT_TRUE(ReportManager::Exists());
    // Both later readings are cut at this same point, so the final count covers the child's exit
    // and the orderly end together.
    const std::string before = Events();
    // The child ends as the agent does, through exit: the manager is never
    // destroyed, so nothing of it runs there.
    testsupport::RunInChild([] {
        // Ends the child through exit, so its static destructors and exit handlers run while the
        // test process itself goes on. The return after it is never reached and only gives the
        // lambda its result type.
        std::exit(0);
        return 1;
    });
    const std::string atExit = Events().substr(before.size());
    EXPECT_EQ(Count(atExit, "ReportManager destructor"), 0u) << atExit;
    // The shutdown sequence asks for it.
    ReportManager::The().EndOfRun();
    const std::string atEnd = Events().substr(before.size());
    // The line is matched with its prefix and line end, and exactly one is expected. A second one
    // from the child's exit would fail here too.
    EXPECT_EQ(Count(atEnd, ": DebugMessage (ReportManager destructor)\n"), 1u) << atEnd;
    EXPECT_EQ(Count(before, "ReportManager destructor"), 0u);
}

}  // namespace
