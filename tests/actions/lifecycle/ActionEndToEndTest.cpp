// One action from relevance to its end through ActionManager::DoWork alone:
// a shell-script action that requires downloads, in a content file that
// `openssl smime` signs with a publisher of the action site's owner, merged
// into the content index of the action site, its relevance evaluated by our
// engine library, its download job ready in a real job folder. The cycles:
// the first finds the new list's cursor at its end and starts the pass
// over; the next scans the entry, evaluates it, verifies the signature,
// empties the site's download folder, moves the job's files in (the job
// folder goes) and starts the run; then the script runs as a real child in
// the site's folder until "ending action". Two ways in: a request the user
// accepted (which skips the download steps), and the plain way with a
// mirror download URL configured, where the evaluation asks the download
// manager for the job (ready) and taking the action moves the file its
// prefetch field names into "__Download" for the script to read. The
// notation's flags, codes, counters and lines are checked at each step,
// with the log lines, the report hooks and what the UI link is sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "actions/downloads/ClientDownloadManager.h"
#include "actions/items/ActionStateBlock.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/items/ConsoleLoginHooks.h"
#include "actions/lifecycle/ActionManager.h"
#include "actions/lifecycle/ActionReportHooks.h"
#include "actions/lifecycle/ActionUIHooks.h"
#include "actions/lifecycle/ActiveAction.h"
#include "crypto/masthead/TavrelCertificate.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/EvaluationHooks.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/notations/NotationReference.h"
#include "formats/url/URL.h"
#include "runtime/TestConfigFile.h"
#include "runtime/logs/Log.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/unix/RestartPending.h"
#include "sites/Notation.h"
#include "sites/Site.h"
#include "sites/SiteMapHolder.h"
#include "support/ClientLogEntries.h"
#include "support/ContentIndexMerge.h"
#include "support/EngineTestContext.h"
#include "support/MastheadTestPKI.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"

namespace {

using mastheadtest::MastheadPKI;
using testsupport::ClientLogHas;
using namespace ActionStateFlags;

constexpr const char* cSiteUrl = "http://relay.example.com:52311/cgi-bin/quellport/actionsite";
constexpr uint64_t cId = 31;
constexpr int64_t cSecond = 1000000;
const Instant cNow(1700000000 * cSecond);

Instant FixedNow() { return cNow; }
int64_t BootSeconds() { return 1699990000; }
bool NoLogin() { return false; }
// The index hands its relevant actions and asks for the running one as the
// agent wires it.
void ListRelevantAction(MessageLocation& item, unsigned long index, bool becameRelevant) {
    ActionManager::The().AddRelevantAction(item, static_cast<uint32_t>(index), becameRelevant);
}
bool RunningActionIndex(uint32_t& index) { return ActionManager::The().GetActionOfInterestIndex(index); }

struct Seen {
    std::vector<ActionStartProgressContent> starts;
    std::vector<std::pair<ActionUIRemoval, uint64_t>> removals;
    size_t offersAndRequests = 0;
    int reportsPending = 0;
} gSeen;
void RecordStart(const ActionStartProgressContent& start) { gSeen.starts.push_back(start); }
void RecordRemoval(ActionUIRemoval removal, uint64_t id) { gSeen.removals.emplace_back(removal, id); }
void RecordOffer(const ActionOfferContent&) { ++gSeen.offersAndRequests; }
void RecordRequest(const ActionRequestContent&) { ++gSeen.offersAndRequests; }
void CountReportPending() { ++gSeen.reportsPending; }

class ActionEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new MastheadPKI();
        pki->Owner("owner", "action", MastheadPKI::StandardOwnerSubject(), "1002");
        pki->Sign(mastheadtest::MastheadProper(mastheadtest::ProductFamilyHeaders(), {{"text/plain", "", "About"}}),
                  "owner", {"action"}, "masthead");
        pki->PKI().Issue("dbname", "/CN=Console Operator/name=DBName:jsmith", "owner", cryptotest::cLeaf, 20, 3650);
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }

    void SetUp() override {
        testsupport::LoadBuiltEngine();
        AdviceListReceiver::context = &m_context;
        m_startDirectory = std::filesystem::current_path().string();
        gSeen = Seen();
        ActionUIHooks& ui = m_ui.Hooks();
        ui.PostStartActionProgress = RecordStart;
        ui.PostRemoval = RecordRemoval;
        ui.PostOffer = RecordOffer;
        ui.PostActionRequest = RecordRequest;
        m_reports.Hooks().SetReportPending = CountReportPending;
        m_logins.Hooks().ExistsUILocalLogin = NoLogin;
        m_logins.Hooks().ExistsUIRemoteLogin = NoLogin;
        m_savedMirror = OptionsManager::The().MirrorDownloadUrl();
        m_savedStorage = ClientDownloadManager::The().GetStoragePath();
        ClientDownloadManager::The().SetStoragePath(FileLocation(m_downloads.c_str()));
        m_site = std::make_unique<Site>(Stringy("actionsite"), URL(ConstData(cSiteUrl)),
                                        SiteType(true, 0, nullptr, nullptr), Stringy());
    }
    void TearDown() override {
        ActionManager::The().SetActiveAction(nullptr);
        ActionManager::The().ClearRelevantActionList();
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
        m_file.reset();
        m_site.reset();
        Site::ReleaseAll();
        SiteMapHolder::ReleaseAll();
        ClientDownloadManager::The().SetStoragePath(m_savedStorage);
        OptionsManager::The().SetMirrorDownloadUrl(m_savedMirror);
        AdviceListReceiver::context = nullptr;
        std::filesystem::current_path(m_startDirectory);
    }

    // The one action, signed and merged, with more header fields of its
    // own ("Name: value\r\n" each); its index position.
    uint32_t Load(const std::string& script, const std::string& fields = "") {
        std::string item = "Content-Type: multipart/related; type=\"application/x-tavrel-itclient-action\"; "
                           "boundary=R\r\nX-Kestle-Id: " + std::to_string(cId) +
                           "\r\nSubject: Fix%20it\r\n\r\n--R\r\nContent-Type: application/x-tavrel-itclient-action\r\n"
                           "\r\nSite-Context: " + std::string(cSiteUrl) +
                           "\r\nKestle-Context: 17\r\nContent-Type: application/x-Sh\r\n"
                           "Action-Requires-Downloads: 1\r\n" + fields + "\r\n" + script + "\r\n--R--\r\n";
        pki->Sign("Content-Type: multipart/digest; boundary=TOP\r\n\r\n--TOP\r\n" + item + "--TOP--\r\n", "dbname", {},
                  "content");
        const std::string path = m_site->SiteDirectory().FullPathName() + std::string("/content.zkm");
        testsupport::WriteWholeFile(path, testsupport::ReadWholeFile(pki->Path("content")));
        m_file = std::make_unique<MessageFile>(m_site.get(), FileLocation(path.c_str()));
        m_file->SetFileMissing(false);
        EXPECT_TRUE(testsupport::MergeIntoContentIndex(*m_file, m_dir / "removed"));
        for (uint32_t i = 0; i < Index().GetLength(); ++i)
            if (Index()[i].Id() == cId) return i;
        ADD_FAILURE() << "the action is not in the index";
        return 0;
    }

    static AdviceList& Index() { return AdviceList::TheAdviceList(); }
    NotationActionState Block() {
        NotationReference notation(Index().Record(m_at));
        return notation->ActionState();
    }
    static void DoWork() {
        TimeInterval budget = TimeInterval::Seconds(1);
        ActionManager::The().DoWork(0, budget);
    }
    // Steps while the action runs; false after 20 s. The script's child
    // runs on the action's thread, which the steps poll.
    static bool StepToEnd() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ActionManager::The().IsActiveAction()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            DoWork();
            if (ActionManager::The().IsActiveAction()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The user accepts the action's request; the cycles start it and run it
    // to its end. False when it did not start or end.
    static bool AcceptAndRun() {
        ActionRequestContent request;
        request.id = cId;
        ActionManager::The().ActionRequestAnswered(request, false, true, false, 0);
        for (int cycle = 0; cycle < 3 && !ActionManager::The().IsActiveAction(); ++cycle) DoWork();
        return ActionManager::The().IsActiveAction() && StepToEnd();
    }
    // The background evaluation reaching the action again, then a cycle.
    void EvaluateAndWork() {
        bool relevant = false, failed = false, expired = false;
        Index().EvaluateKestleRelevance(m_site.get(), cId, relevant, failed, expired);
        DoWork();
    }
    // An action that no relevance clause ever turns off, listed and run once
    // with the given item flags; then the agent goes on evaluating and
    // scanning, and later the item's relevance goes away and comes back.
    void RunsOncePerRelevancePeriod(MessageFlags kind) {
        m_evaluation.Hooks().AddRelevantAction = &ListRelevantAction;
        m_evaluation.Hooks().ActionOfInterestIndex = &RunningActionIndex;
        const std::string marker = m_dir / "runs";
        m_at = Load("#!/bin/sh\r\necho ran >> " + marker + "\r\n");
        ActionManager& manager = ActionManager::The();
        MessageLocation& item = Index().Record(m_at);
        item.PatchFlags(item.Flags() | Notation::cRelevant | Notation::cBeenReceived | kind);
        manager.AddRelevantAction(item, m_at, false);
        DoWork();
        ASSERT_TRUE(AcceptAndRun());
        ASSERT_EQ(testsupport::ReadWholeFile(marker), "ran\n");
        EXPECT_EQ(Block().flagWord & cUserAllowedRun, cUserAllowedRun);

        // Its relevance holds, the run is not repeated.
        for (int cycle = 0; cycle < 8; ++cycle) {
            EvaluateAndWork();
            ASSERT_FALSE(manager.IsActiveAction()) << "cycle " << cycle;
        }
        EXPECT_EQ(testsupport::ReadWholeFile(marker), "ran\n");
        EXPECT_EQ(gSeen.starts.size(), 1u);
        EXPECT_EQ(Block().runCount, 1);
        EXPECT_EQ(manager.GetRelevantActionList().begin(), manager.GetRelevantActionList().end());

        // Its relevance turns false (the guard with it), the scan lets it go;
        // true again: a new relevance period, and it runs again.
        if (item.Has(Notation::cRelevant)) item.SetRelevant(false, m_at, LogMessage::cEvaluated);
        if (item.Has(Notation::cApplicable)) item.SetApplicable(false);
        DoWork();
        EvaluateAndWork();
        ASSERT_TRUE(item.Has(Notation::cRelevant));
        EXPECT_EQ(Block().flagWord & (cApplicabilityDetermined | cUserAllowedRun), 0);
        EXPECT_EQ(Block().runCount, 0);
        ASSERT_TRUE(AcceptAndRun());
        EXPECT_EQ(testsupport::ReadWholeFile(marker), "ran\nran\n");
        EXPECT_EQ(gSeen.starts.size(), 2u);
        for (int cycle = 0; cycle < 4; ++cycle) {
            EvaluateAndWork();
            ASSERT_FALSE(manager.IsActiveAction()) << "cycle " << cycle;
        }
        EXPECT_EQ(testsupport::ReadWholeFile(marker), "ran\nran\n");
    }
    // The action log lines of the action, in the order written.
    static std::vector<std::string> ActionLines() {
        const std::string prefix = "ActionLogMessage: (action 31 ) ";
        std::vector<std::string> lines;
        for (const std::string& entry : testsupport::ClientLogEntries())
            if (entry.rfind(prefix, 0) == 0) lines.push_back(entry.substr(prefix.size()));
        return lines;
    }
    std::string DownloadFolder() const { return m_site->DownloadDirectory().FullPathName(); }
    std::string JobFolder() const { return m_downloads + "/actionsite/" + std::to_string(cId); }

    static MastheadPKI* pki;
    testsupport::TempDir m_dir;
    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    SimulatedClockOverride m_clock{FixedNow()};
    testsupport::LogOverride m_log;
    testconfig::TestConfigFile m_config;
    testsupport::EngineTestContext m_context;
    AutoX509 m_root = pki->Load("root");
    TrustAnchorOverride m_anchor{m_root};
    testsupport::ActionMastheadPathOverride m_masthead{pki->Path("masthead")};
    HookOverride<ActionUIHooks> m_ui;
    HookOverride<ActionReportHooks> m_reports;
    HookOverride<ConsoleLoginHooks> m_logins;
    ActionManagerOverride m_manager;
    HookOverride<EvaluationHooks> m_evaluation;
    UnixPlatform::BootTimeSourceOverride m_boot{&BootSeconds};
    std::string m_downloads = m_dir / "__ZIVData/__Global/__Download";
    std::unique_ptr<Site> m_site;
    std::unique_ptr<MessageFile> m_file;
    uint32_t m_at = 0;
    FileLocation m_savedStorage;
    Stringy m_savedMirror;
    std::string m_startDirectory;
};

MastheadPKI* ActionEndToEndTest::pki = nullptr;

TEST_F(ActionEndToEndTest, OneActionFromRelevanceToItsEnd) {
    const std::string marker = m_dir / "ran";
    // Three lines; the script writes where it ran and what the download
    // folder held when it ran.
    m_at = Load("#!/bin/sh\r\npwd > " + marker + "\r\nls -A __Download >> " + marker + "\r\n");
    ActionManager& manager = ActionManager::The();

    // Relevant: the evaluation lists it (received, relevant).
    MessageLocation& item = Index().Record(m_at);
    item.PatchFlags(item.Flags() | Notation::cRelevant | Notation::cBeenReceived);
    manager.AddRelevantAction(item, m_at, false);
    NotationActionState block = Block();
    EXPECT_EQ(block.flagWord, cStateSet | cKindAction);  // new: flag 1, code 0; the merge found an action
    EXPECT_EQ(block.stateCode, 0);
    EXPECT_EQ(block.runCount, 0);

    // Its download job is ready; the site's download folder holds a file of
    // an earlier action.
    std::filesystem::create_directories(JobFolder());
    testsupport::WriteWholeFile(JobFolder() + "/0", "1");
    std::filesystem::create_directories(DownloadFolder());
    testsupport::WriteWholeFile(DownloadFolder() + "/left_over", "old");

    // The first cycle finds the new list's cursor at its end: the pass
    // starts over at the next one.
    DoWork();
    EXPECT_FALSE(manager.IsActiveAction());
    EXPECT_EQ(manager.GetRelevantActionList().ScanCursor(), manager.GetRelevantActionList().begin());
    EXPECT_EQ(Block(), block);

    // The user accepted its request: it runs without the download steps
    // (which would read the shell script as an action script).
    ActionRequestContent request;
    request.id = cId;
    manager.ActionRequestAnswered(request, false, true, false, 0);
    EXPECT_EQ(Block().flagWord, cStateSet | cKindAction | cHandled | cUserAllowedRun);

    // Scanned, evaluated, verified, its files moved, its run begun.
    DoWork();
    ASSERT_TRUE(manager.IsActiveAction());
    EXPECT_FALSE(manager.GetActiveAction()->Aborted());
    EXPECT_EQ(manager.GetActiveAction()->ActionId(), cId);
    EXPECT_EQ(manager.CurrentItemIndex(), m_at);
    EXPECT_TRUE(ClientLogHas("ActionLogMessage: (action 31 ) action signature verified"));
    EXPECT_TRUE(ClientLogHas("ActionLogMessage: (action 31 ) starting action"));
    EXPECT_FALSE(testsupport::PathExists(JobFolder()));
    EXPECT_FALSE(testsupport::PathExists(DownloadFolder() + "/left_over"));
    EXPECT_TRUE(std::filesystem::is_directory(DownloadFolder()));
    block = Block();
    EXPECT_EQ(block.flagWord & cStateSet, 0);
    EXPECT_EQ(block.flagWord & cHandled, cHandled);
    EXPECT_EQ(block.stateCode, 0);
    EXPECT_EQ(block.tryCount, 1);
    EXPECT_EQ(block.runCount, 1);
    EXPECT_EQ(block.stopLine, 0);  // a leaf's try keeps the last try's stop line until it ends
    EXPECT_EQ(block.currentLine, 0);
    EXPECT_EQ(block.tryStart, cNow);
    EXPECT_EQ(gSeen.offersAndRequests, 0u);
    ASSERT_EQ(gSeen.starts.size(), 1u);
    EXPECT_EQ(gSeen.starts[0].id, cId);
    // While it runs the scan stands aside: another cycle only steps it.

    // Run as a real shell script in the site's folder, to its end.
    ASSERT_TRUE(StepToEnd());
    EXPECT_EQ(testsupport::ReadWholeFile(marker),
              std::filesystem::canonical(m_site->SiteDirectory().FullPathName()).string() + "\n");
    EXPECT_TRUE(ClientLogHas("ActionLogMessage: (action 31 ) ending action"));
    block = Block();
    EXPECT_FALSE(ActionStateBlock::IsStateSet(block));
    EXPECT_EQ(block.stateCode, 0);
    EXPECT_EQ(block.flagWord & cHandled, cHandled);
    EXPECT_EQ(block.runCount, 1);
    // Three lines and the line after them.
    EXPECT_EQ(block.currentLine, 5);
    EXPECT_EQ(block.stopLine, 5);
    EXPECT_GE(gSeen.reportsPending, 1);
    EXPECT_EQ(manager.CreateDeleteCount(), 2u);
    // The end-of-action record: no post-action message, so its removal.
    const std::pair<ActionUIRemoval, uint64_t> message{ActionUIRemoval::Message, cId};
    EXPECT_NE(std::find(gSeen.removals.begin(), gSeen.removals.end(), message), gSeen.removals.end());
}

TEST_F(ActionEndToEndTest, DownloadedFileMovedForTheScriptThatReadsIt) {
    const std::string copy = m_dir / "copied";
    const std::string payload = "payload from the mirror\n";
    // The relay mirrors downloads: the evaluation asks the download manager
    // for the action's job.
    OptionsManager::The().SetMirrorDownloadUrl(Stringy("http://mirror.example.com:52311/mirror/"));
    // One file from the header field; the script copies what it finds under
    // the file's name in the download folder.
    m_at = Load("#!/bin/sh\r\ncp __Download/payload.txt " + copy + "\r\n",
                "Action-Download-Prefetch: 24, sha1:2d5469f340cdf1498c4ef664532b1b5e8cf2b3f3, "
                "http://relay.example.com:52311/files/payload.txt\r\n");
    ActionManager& manager = ActionManager::The();

    // Relevant: the evaluation lists it (received, relevant).
    MessageLocation& item = Index().Record(m_at);
    item.PatchFlags(item.Flags() | Notation::cRelevant | Notation::cBeenReceived);
    manager.AddRelevantAction(item, m_at, false);
    NotationActionState block = Block();
    EXPECT_EQ(block.flagWord, cStateSet | cKindAction);
    EXPECT_EQ(block.stateCode, 0);
    EXPECT_EQ(block.runCount, 0);

    // The job fetched its one file ("1", the first entry's) and wrote its
    // success marker; the site's download folder holds a file of an earlier
    // action.
    std::filesystem::create_directories(JobFolder());
    testsupport::WriteWholeFile(JobFolder() + "/1", payload);
    testsupport::WriteWholeFile(JobFolder() + "/0", "1");
    std::filesystem::create_directories(DownloadFolder());
    testsupport::WriteWholeFile(DownloadFolder() + "/left_over", "old");

    // The first cycle starts the pass over.
    DoWork();
    EXPECT_FALSE(manager.IsActiveAction());
    EXPECT_EQ(manager.GetRelevantActionList().ScanCursor(), manager.GetRelevantActionList().begin());
    EXPECT_EQ(Block(), block);
    EXPECT_TRUE(testsupport::PathExists(JobFolder() + "/1"));

    // Scanned, evaluated (its job ready), verified, its file moved under the
    // name from its URL, its run begun; nobody was asked.
    DoWork();
    ASSERT_TRUE(manager.IsActiveAction());
    EXPECT_FALSE(manager.GetActiveAction()->Aborted());
    EXPECT_EQ(manager.GetActiveAction()->ActionId(), cId);
    EXPECT_EQ(manager.CurrentItemIndex(), m_at);
    EXPECT_EQ(ActionLines(),
              (std::vector<std::string>{"JobReady - ok to start", "action signature verified", "starting action"}));
    EXPECT_FALSE(testsupport::PathExists(JobFolder()));
    EXPECT_FALSE(testsupport::PathExists(DownloadFolder() + "/left_over"));
    EXPECT_EQ(testsupport::ReadWholeFile(DownloadFolder() + "/payload.txt"), payload);
    block = Block();
    EXPECT_EQ(block.flagWord & cStateSet, 0);
    EXPECT_EQ(block.flagWord & cHandled, cHandled);
    EXPECT_EQ(block.flagWord & cUserAllowedRun, 0);
    EXPECT_EQ(block.stateCode, 0);
    EXPECT_EQ(block.tryCount, 1);
    EXPECT_EQ(block.runCount, 1);
    EXPECT_EQ(block.currentLine, 0);
    EXPECT_EQ(block.tryStart, cNow);
    EXPECT_EQ(gSeen.offersAndRequests, 0u);
    ASSERT_EQ(gSeen.starts.size(), 1u);
    EXPECT_EQ(gSeen.starts[0].id, cId);

    // The script, a real child in the site's folder, read the moved file.
    ASSERT_TRUE(StepToEnd());
    EXPECT_EQ(testsupport::ReadWholeFile(copy), payload);
    EXPECT_EQ(ActionLines(), (std::vector<std::string>{"JobReady - ok to start", "action signature verified",
                                                        "starting action", "ending action"}));
    block = Block();
    EXPECT_FALSE(ActionStateBlock::IsStateSet(block));
    EXPECT_EQ(block.stateCode, 0);
    EXPECT_EQ(block.flagWord & cHandled, cHandled);
    EXPECT_EQ(block.tryCount, 1);
    EXPECT_EQ(block.runCount, 1);
    // Two lines and the line after them.
    EXPECT_EQ(block.currentLine, 4);
    EXPECT_EQ(block.stopLine, 4);
    EXPECT_GE(gSeen.reportsPending, 1);
    EXPECT_EQ(manager.CreateDeleteCount(), 2u);
    const std::pair<ActionUIRemoval, uint64_t> message{ActionUIRemoval::Message, cId};
    EXPECT_NE(std::find(gSeen.removals.begin(), gSeen.removals.end(), message), gSeen.removals.end());
}

TEST_F(ActionEndToEndTest, APlainActionStillRelevantAfterItsRunWaitsForItsRelevanceToReturn) {
    RunsOncePerRelevancePeriod(0);
}

TEST_F(ActionEndToEndTest, ACurrentFormatActionStillRelevantAfterItsRunWaitsForItsRelevanceToReturn) {
    RunsOncePerRelevancePeriod(Notation::cActionContent70);
}

}  // namespace
