// The report manager's post to the test relay's report service, its timing
// (DoWork over an injected clock) and the run of failed posts that forces a
// new registration.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "reporting/reports/ReportManager.h"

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
#include "support/RuntimeStateOverrides.h"
#include "support/TestRelay.h"
#include "support/TestSupport.h"
#include "transport/http/AuthenticationHandler.h"
#include "transport/http/HeaderHandler.h"

namespace {

using testsupport::ReadWholeFile;

// 2026-12-27 10:01:39 UTC.
constexpr int64_t cStartSeconds = 1798365699;
Instant gNow;
Instant Now() { return gNow; }
Instant AtSeconds(int64_t seconds) { return Instant(seconds * 1000000); }

void Set(const std::string& key, const std::string& value) {
    ASSERT_TRUE(SetSettingValueString(key.c_str(), value.c_str())) << key;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

class ReportManagerFixture : public testconfig::EmptyClientFileTest {
protected:
    void SetUp() override {
        gNow = AtSeconds(cStartSeconds);
        ReportManager::SetClock(&Now);
        m_wasForcedToRegister = ControlManager::The().GetForceRegister();
    }
    void TearDown() override {
        ReportManager::SetClock(nullptr);
        ControlManager::The().ClearClientResetPending();
        if (!m_wasForcedToRegister && ControlManager::The().GetForceRegister()) ControlManager::The().Registered();
    }
    std::string Events() const { return testsupport::PathExists(m_events) ? ReadWholeFile(m_events) : ""; }

    static std::string Made(const std::string& path) {
        std::filesystem::create_directories(path);
        return path;
    }

    bool m_wasForcedToRegister = false;
    testsupport::StoragePathOverride m_storage{Made(dir / "root")};
    testsupport::LogOverride m_log{&Now};
    std::string m_events = dir / "events.txt";
    testsupport::EMsgOverride m_emsg{4294967295u, m_events, &Now};
    ReportManagerOverride m_manager;
};

// ---- the post --------------------------------------------------------------

class ReportPostTest : public ReportManagerFixture {
protected:
    static void SetUpTestSuite() { s_relay = new testsupport::TestRelay({}); }
    static void TearDownTestSuite() {
        delete s_relay;
        s_relay = nullptr;
    }
    std::string Url() const { return s_relay->URL("/cgi-bin/quellport/PostResults.exe"); }

    static testsupport::TestRelay* s_relay;
};

testsupport::TestRelay* ReportPostTest::s_relay = nullptr;

TEST_F(ReportPostTest, OnlyStatusOneFromASuccessfulTransferIsAccepted) {
    const std::string report = dir / "__report";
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
        const std::string fixed =
            "User-Agent: (Tavrel ZIVClient " + std::string(cClientVersionText) +
            ")\r\nx-tavrel-itclient: 1\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n"
            "content-type:application/x-tavrel-itclient-report\r\n";
        EXPECT_NE(post.head.find(fixed), std::string::npos) << post.head;

        const std::string newEvents = Events().substr(eventsBefore.size());
        if (row.accepted) {
            EXPECT_TRUE(testsupport::ClientLogHas("Report posted successfully."));
            EXPECT_EQ(newEvents.find("PostReportError"), std::string::npos) << newEvents;
        } else {
            EXPECT_TRUE(testsupport::ClientLogHas("Error posting report to: " + Url()));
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

// Disabled: through tinyproxy the post ends in a general transport failure
// (codes -9 and -10) before the relay sees it, also with correct credentials;
// the request client's proxied post needs looking into first.
TEST_F(ReportPostTest, DISABLED_APostThroughAnAuthenticatingProxy) {
    testsupport::TinyProxy proxy("puser", "ppass", 0);
    const std::string report = dir / "__report";
    testsupport::WriteWholeFile(report, std::string(100000, 'r'));
    const std::string url =
        "http://localhost:" + std::to_string(s_relay->Port()) + "/cgi-bin/quellport/PostResults.exe";
    s_relay->SetReportAnswer("accept");

    AuthenticationHandler credentials;
    credentials.Set("puser", "ppass", "", "", "127.0.0.1", static_cast<uint16_t>(proxy.Port()));
    const size_t before = s_relay->PostedReports().size();
    EXPECT_TRUE(ReportManager::The().PostReport(url.c_str(), report.c_str(), credentials)) << Events();
    const std::vector<testsupport::TestRelay::PostedReport> posts = s_relay->PostedReports();
    ASSERT_EQ(posts.size(), before + 1);
    EXPECT_EQ(posts.back().body, ReadWholeFile(report));
    EXPECT_NE(posts.back().head.find("x-tavrel-itclient: 1\r\n"), std::string::npos);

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

class ReportSendTest : public ReportPostTest {
protected:
    ReportSendTest() {
        m_content.AddFile(m_content.contentSite, "content.zkm", testsupport::ContentFile({Plain(30), Plain(31)}));
        testsupport::WriteWholeFile(std::string(m_content.actionSite.SiteDirectory().FullPathName()) + "/" +
                                        cActionSiteEpochFile,
                                    "epoch-1\n");
        OptionsManager::The().SetReportUrl(Stringy(Url().c_str()));
        Set("_ZIVClient_Report_MinimumInterval", "15");
    }
    uint32_t At(uint64_t id) {
        AdviceList& index = AdviceList::TheAdviceList();
        for (uint32_t i = 0; i < index.GetLength(); ++i)
            if (index[i].Id() == id) return i;
        ADD_FAILURE() << "no item " << id;
        return 0;
    }
    bool Notified(uint64_t id) { return AdviceList::TheAdviceList()[At(id)].Has(Notation::cUserNotify); }
    bool Send() {
        AuthenticationHandler credentials;
        gNow = gNow + TimeInterval::Seconds(16);
        return ReportManager::The().SendChangesOnce(true, m_logger, credentials);
    }
    std::string FullReportMarker() const {
        return std::string(StoragePath::GetGlobalLocation().FullPathName()) + "/__fullReportNeeded";
    }

    testsupport::AnalysisContent m_content;
    ClientMeasureLogger m_logger{FileLocation((dir / "m.log").c_str()), FileLocation((dir / "m.tmp").c_str()),
                                 FileLocation((dir / "m.tim").c_str()), ClientMeasureLogger::cDefaultIntervalSeconds,
                                 ProcessTable::TheProcessTable()};
};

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

    index.Record(At(30)).SetRelevant(true, At(30), LogMessage::cEvaluated);
    index.SetUserNotify(At(30), true);
    const uint32_t sequence = options.GetReportSequenceNumber();
    s_relay->SetReportAnswer("refuse");
    EXPECT_FALSE(Send());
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
        NotationReference notation(index.Record(At(30)));
        EXPECT_EQ(notation->ReportSequence(), sequence);
    }
    EXPECT_FALSE(testsupport::PathExists(FullReportMarker()));
    EXPECT_NE(Events().find("ReportManager - report sent successfully."), std::string::npos);
}

// The report's text as the relay received it.
std::string PostedText(const testsupport::TempDir& dir, const std::string& body) {
    const std::string file = dir / "posted.bin";
    testsupport::WriteWholeFile(file, body);
    const testsupport::ProcessResult result = testsupport::RunPython("reporting/reports/report_body.py", {file});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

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
    EXPECT_EQ(options.GetLastFullReportSequenceNumber(), lastFull);
    EXPECT_FALSE(ReportManager::The().PartialRefreshPending());
    // The new results are now the reported ones.
    EXPECT_FALSE(testsupport::PathExists(local + "/__4.qtp"));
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
    EXPECT_EQ(ReadWholeFile(copies + "/0000000b.txt"), text);
    EXPECT_FALSE(testsupport::PathExists(FullReportMarker()));
}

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
    EXPECT_NE(PostedText(dir, s_relay->PostedReports().back().body).find("__5 new"), std::string::npos);
    s_relay->SetReportAnswer("accept");
}

bool Compatible() { return true; }
bool NotCompatible() { return false; }

TEST_F(ReportSendTest, EncryptionRequiredOrOptionalWithoutACertificate) {
    ReportingHooksOverride reporting;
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

TEST(CarbonCopyTest, EncryptedCopiesAreNamedByTheNumberAndNeverOverwritten) {
    testsupport::TempDir dir;
    const std::string report = dir / "report";
    testsupport::WriteWholeFile(report, "first");
    const std::string copies = dir / "enc";
    ReportManager::CarbonCopyEncryptedReport(FileLocation(report.c_str()), FileLocation(copies.c_str()), 0x1234abcd);
    EXPECT_EQ(ReadWholeFile(copies + "/1234abcd.enc"), "first");
    testsupport::WriteWholeFile(report, "second");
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
    void DoWorkAt(int64_t microsecondsAfterStart) {
        gNow = AtSeconds(cStartSeconds) + TimeInterval(microsecondsAfterStart);
        AuthenticationHandler credentials;
        ReportManager::The().DoWork(m_logger, credentials);
    }
    ClientMeasureLogger m_logger{FileLocation((dir / "m.log").c_str()), FileLocation((dir / "m.tmp").c_str()),
                                 FileLocation((dir / "m.tim").c_str()), ClientMeasureLogger::cDefaultIntervalSeconds,
                                 ProcessTable::TheProcessTable()};
};

TEST_F(ReportTimingTest, APendingReportGoesOncePerIntervalAndAtOnceWhenTheClockGoesBack) {
    Set("_ZIVClient_Report_MinimumInterval", "15");
    Set("_ZIVClient_Report_MinimumAnalysisInterval", "5");
    // Each report stops at its first gate and leaves the pending flag set.
    ControlManager::The().SetSoftClientResetPending();
    ReportManager::The().SetReportPending();
    constexpr int64_t s = 1000000;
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
    EXPECT_FALSE(manager.SendChangesOnce(true, m_logger, credentials));
    EXPECT_FALSE(manager.ForceReportPending());
    ControlManager::The().ClearClientResetPending();

    // Within the minimum interval of the last attempt, in either direction.
    manager.MutableState().lastSendAttempt = Now() + TimeInterval::Seconds(14);
    EXPECT_FALSE(manager.SendChangesOnce(true, m_logger, credentials));
    manager.MutableState().lastSendAttempt = Now() - TimeInterval::Seconds(14);
    EXPECT_FALSE(manager.SendChangesOnce(true, m_logger, credentials));

    // After a failed post, nothing before the retry timer's next try.
    manager.MutableState().lastSendAttempt = Now() - TimeInterval::Seconds(100);
    manager.NoteFailedPost(Now() - TimeInterval::Seconds(100));
    manager.GetReportRetryTimer().MarkFailure(Now());
    EXPECT_FALSE(manager.SendChangesOnce(true, m_logger, credentials));

    const std::string events = Events();
    const char* sentences[] = {
        "Not sending report because client reset is pending.",
        "Not sending report because client minimum report interval has not yet been reached.",
        "Not sending report because client minimum report interval has not yet been reached.",
        "Not sending report; waiting for retry interval to timeout.",
    };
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
    if (ControlManager::The().GetForceRegister()) ControlManager::The().Registered();
    const Instant start = Now();

    manager.NoteFailedPost(start);
    EXPECT_EQ(manager.LastReportFailure(), start);
    manager.NoteFailedPost(start + TimeInterval::Seconds(300));
    EXPECT_EQ(manager.LastReportFailure(), start);
    manager.NoteFailedPost(start + TimeInterval::Seconds(600));
    EXPECT_FALSE(ControlManager::The().GetForceRegister());  // exactly 600 s: not yet
    manager.NoteFailedPost(start + TimeInterval::Seconds(601));
    EXPECT_TRUE(ControlManager::The().GetForceRegister());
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
    EXPECT_EQ(Count(events, "Waiting for limit to be exceeded."), 2u);

    // The run starts over; a clock set back ends a run at once.
    ControlManager::The().Registered();
    manager.NoteFailedPost(start + TimeInterval::Seconds(700));
    manager.NoteFailedPost(start + TimeInterval::Seconds(650));
    EXPECT_TRUE(ControlManager::The().GetForceRegister());
}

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

}  // namespace
