// Taking an action over real content: action items written into a content
// file that `openssl smime` signs (a publisher of the action site's owner,
// "DBName:jsmith", or the publisher of another owner), merged into the
// content index of an action site in a scratch storage root, their
// relevance and constraints evaluated by our engine library. What the call
// posts to the user is recorded through the UI hook table, the report
// manager's calls through its hook table, the logins come from the login
// hook table, and the manager's clock, the running action's clock and the
// boot time are fixed. Each case checks the answer, the item's notation,
// the relevant-action entry, the restart record, the running action and the
// action log lines.
#include "actions/lifecycle/ActionTaker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actions/downloads/ClientDownloadManager.h"
#include "actions/items/ActionStateCode.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/items/ConsoleLoginHooks.h"
#include "actions/lifecycle/ActionManager.h"
#include "actions/lifecycle/ActionReportHooks.h"
#include "actions/lifecycle/ActionUIHooks.h"
#include "actions/lifecycle/ActiveAction.h"
#include "actions/lifecycle/DownloadFailures.h"
#include "actions/lifecycle/RestartCommandProbe.h"
#include "actions/script/ActionSyntaxError.h"
#include "crypto/masthead/TavrelCertificate.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/notations/NotationReference.h"
#include "formats/url/URL.h"
#include "foundation/time/TimeObject.h"
#include "foundation/time/TimeZone.h"
#include "runtime/TestConfigFile.h"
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
using Code = ActionStateCode;
using CT = ActionShellParser::CommandType;
using Fields = std::vector<std::pair<std::string, std::string>>;

constexpr const char* cSiteUrl = "http://relay.example.com:52311/cgi-bin/quellport/actionsite";
constexpr int64_t cSecond = 1000000;
const Instant cNow(1700000000 * cSecond);
constexpr const char* cRestartSentence =
    "Your system administrator is requesting that you restart your computer.  Please save any unsaved work and "
    "press 'Restart Now' to restart your computer.";

// A script that runs and does nothing.
constexpr const char* cScript = "// nothing to do\r\n";

int64_t BootSeconds() { return 1699990000; }

// What the call hands to the user interface and the report manager.
struct Posted {
    std::vector<ActionOfferContent> offers;
    std::vector<ActionRequestContent> requests;
    std::vector<ActionMessageContent> messages;
    std::vector<ActionStartProgressContent> starts;
    int reportPending = 0;
    int forcedReports = 0;
    // Whether the inspectors' parameter lookup found "p" when a request
    // went out.
    std::vector<bool> parameterSeen;
};
Posted gPosted;
bool gLocalLogin = false;

void RecordOffer(const ActionOfferContent& offer) { gPosted.offers.push_back(offer); }
void RecordRequest(const ActionRequestContent& request) {
    gPosted.requests.push_back(request);
    gPosted.parameterSeen.push_back(ActionManager::LookupActionParameter(ConstData("p"), nullptr));
}
void RecordMessage(const ActionMessageContent& message) { gPosted.messages.push_back(message); }
void RecordStart(const ActionStartProgressContent& start) { gPosted.starts.push_back(start); }
void CountReportPending() { ++gPosted.reportPending; }
void CountForceReport() { ++gPosted.forcedReports; }
bool LocalLogin() { return gLocalLogin; }
bool NoLogin() { return false; }

// The fields of a runnable action on the action site.
Fields Standard() {
    return {{"Site-Context", cSiteUrl},
            {"Kestle-Context", "17"},
            {"Content-Type", "application/x-Kestle-Windows-Shell"}};
}
Fields With(Fields fields, const std::string& name, const std::string& value) {
    fields.emplace_back(name, value);
    return fields;
}

// One action item: a related message whose action part holds the header
// fields and, after an empty line, the script. headers go into the item's
// own header (group headers, "X-Offer").
std::string ActionItem(uint64_t id, const Fields& fields, const std::string& script = cScript,
                       const Fields& headers = {}) {
    std::string item = "Content-Type: multipart/related; type=\"application/x-tavrel-itclient-action\"; boundary=R" +
                       std::to_string(id) +
                       "\r\nX-Kestle-Id: " + std::to_string(id) + "\r\nSubject: Fix%20it\r\n";
    for (const auto& [name, value] : headers) item += name + ": " + value + "\r\n";
    item += "\r\n--R" + std::to_string(id) + "\r\nContent-Type: application/x-tavrel-itclient-action\r\n\r\n";
    for (const auto& [name, value] : fields) item += name + ": " + value + "\r\n";
    item += "\r\n" + script + "\r\n--R" + std::to_string(id) + "--\r\n";
    return item;
}
Fields Format70(Fields headers) {
    headers.emplace_back("X-Tavrel-Minimum-Required-Client-Version", "7.0.0.0");
    return headers;
}

// Our engine, with the computer's action lock (never locked here) for the
// group's "locked of action lock state".
class UnlockedContext : public testsupport::EngineTestContext, public InspectorActionLockContext {
public:
    bool CtxIsActionLocked() override { return false; }
};

// A manager in the state of a fresh process for one row, on the fixed
// clock; the row's running action ends with it.
struct FreshManager {
    ActionManagerOverride manager;
};

// A 7.0-format group (id 1) with the leader's group headers and its
// sub-actions 2, 3, ..., each of the given fields (X-Relevant-When first
// when it is one of them).
std::string GroupItem(const Fields& headers, const std::vector<Fields>& subs) {
    std::string group = "--TOP\r\nContent-Type: multipart/digest; boundary=G\r\nX-Kestle-Id: 1\r\n"
                        "X-Action-Component-Type: Group Header\r\n"
                        "X-Tavrel-Minimum-Required-Client-Version: 7.0.0.0\r\n";
    for (const auto& [name, value] : headers) group += name + ": " + value + "\r\n";
    group += "\r\n";
    for (size_t i = 0; i < subs.size(); ++i) {
        Fields fields, relevance;
        for (const auto& field : subs[i]) (field.first == "X-Relevant-When" ? relevance : fields).push_back(field);
        group += "--G\r\n" + ActionItem(2 + i, fields, "// sub-action\r\n", relevance);
    }
    return group + "--G--\r\n";
}

// The arguments of a call, as the manager's scan makes it unless changed.
struct Call {
    bool checkDownloads = true;
    bool approved = false;
    bool noPostpone = false;
    bool forceRun = false;
    uint32_t countdown = 0;
    CT restartKind = ActionShellParser::NoCommand;
    bool useGivenPostpone = false;
};

class ActionTakerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new MastheadPKI();
        cryptotest::TestPKI& raw = pki->PKI();
        pki->Owner("owner", "action", MastheadPKI::StandardOwnerSubject(), "1002");
        pki->Sign(mastheadtest::MastheadProper(mastheadtest::ProductFamilyHeaders(), {{"text/plain", "", "About"}}),
                  "owner", {"action"}, "masthead");
        raw.Issue("dbname", "/CN=Console Operator/name=DBName:jsmith", "owner", cryptotest::cLeaf, 20, 3650);
        pki->Owner("other_owner", "action", MastheadPKI::StandardOwnerSubject(), "1003");
        raw.Issue("foreign", "/CN=Foreign Publisher/name=DBName:intruder", "other_owner", cryptotest::cLeaf, 22,
                  3650);
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }

    void SetUp() override {
        testsupport::LoadBuiltEngine();
        m_context.SetWorld({{"color", "blue"}});
        AdviceListReceiver::context = &m_context;
        m_startDirectory = std::filesystem::current_path().string();
        gPosted = Posted();
        gLocalLogin = false;
        ActionUIHooks& ui = m_ui.Hooks();
        ui.PostOffer = RecordOffer;
        ui.PostActionRequest = RecordRequest;
        ui.PostMessage = RecordMessage;
        ui.PostStartActionProgress = RecordStart;
        m_reports.Hooks().SetReportPending = CountReportPending;
        m_reports.Hooks().ForceReport = CountForceReport;
        m_logins.Hooks().ExistsUILocalLogin = LocalLogin;
        m_logins.Hooks().ExistsUIRemoteLogin = NoLogin;
        m_savedStorage = ClientDownloadManager::The().GetStoragePath();
        SetDownloadStorage(m_dir / "__ZIVData/__Global/__Download");
        m_site = std::make_unique<Site>(Stringy("actionsite"), URL(ConstData(cSiteUrl)),
                                        SiteType(true, 0, nullptr, nullptr), Stringy());
    }
    void TearDown() override {
        Unload();
        ActionManager::The().SetActiveAction(nullptr);
        m_site.reset();
        Site::ReleaseAll();
        SiteMapHolder::ReleaseAll();
        ClientDownloadManager::The().SetStoragePath(m_savedStorage);
        AdviceListReceiver::context = nullptr;
        std::filesystem::current_path(m_startDirectory);
    }

    void Unload() {
        ActionManager::The().SetActiveAction(nullptr);
        ActionManager::The().ClearRelevantActionList();
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
        m_file.reset();
        m_at.clear();
    }
    // The items as one signed content file of the action site, merged into
    // a fresh index; the leaf and group items with an id are listed as
    // relevant actions.
    void Load(const std::string& items, const std::string& signer = "dbname") {
        Unload();
        const std::string name = "content" + std::to_string(++m_files);
        pki->Sign("Content-Type: multipart/digest; boundary=TOP\r\n\r\n" + items + "--TOP--\r\n", signer, {}, name);
        const std::string path = m_site->SiteDirectory().FullPathName() + std::string("/") + name + ".zkm";
        testsupport::WriteWholeFile(path, testsupport::ReadWholeFile(pki->Path(name)));
        m_file = std::make_unique<MessageFile>(m_site.get(), FileLocation(path.c_str()));
        m_file->SetFileMissing(false);
        ASSERT_TRUE(testsupport::MergeIntoContentIndex(*m_file, m_dir / "removed"));
        for (uint32_t i = 0; i < Index().GetLength(); ++i) {
            if (Index()[i].Id() == 0) continue;
            m_at[Index()[i].Id()] = i;
            // A group is relevant as a whole (its sub-actions only inside a
            // relevant group), as the evaluation found it before it listed it.
            if (Index().IsMultiActionGroupLeader(i)) Index().Record(i).SetRelevant(true, i, LogMessage::cEvaluated);
            ActionManager::The().AddRelevantAction(Index().Record(i), i, false);
        }
    }
    void LoadOne(const Fields& fields, const std::string& script = cScript, const Fields& headers = {},
                 const std::string& signer = "dbname") {
        Load("--TOP\r\n" + ActionItem(31, fields, script, headers), signer);
    }

    static AdviceList& Index() { return AdviceList::TheAdviceList(); }
    uint32_t At(uint64_t id) const { return m_at.at(id); }
    NotationActionState Block(uint64_t id) {
        NotationReference notation(Index().Record(At(id)));
        return notation->ActionState();
    }
    void SetBlock(uint64_t id, const NotationActionState& block) {
        NotationReference notation(Index().Record(At(id)));
        notation.SetMutable()->ActionState() = block;
    }
    RelevantActionItem& Entry(uint64_t id) { return ActionManager::The().FindRelevantActionInSet(At(id), id); }
    bool Take(uint64_t id, const Call& call = {}, bool* removeOut = nullptr) {
        bool remove = true;
        const bool taken = ActionManager::The().TakeAction(At(id), id, call.checkDownloads, call.approved,
                                                           call.noPostpone, call.forceRun, call.countdown,
                                                           call.restartKind, nullptr, remove, call.useGivenPostpone);
        if (removeOut) *removeOut = remove;
        return taken;
    }
    static bool HasCode(const NotationActionState& block, Code code) {
        return (block.flagWord & ActionStateFlags::cStateSet) != 0 && block.stateCode == StoredCode(code);
    }
    static void SetDownloadStorage(const std::string& path) {
        ClientDownloadManager::The().SetStoragePath(FileLocation(path.c_str()));
    }
    std::string DownloadFolder() const { return m_site->DownloadDirectory().FullPathName(); }

    static MastheadPKI* pki;
    testsupport::TempDir m_dir;
    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    SimulatedClockOverride m_clock{cNow};
    testsupport::LogOverride m_log;
    testconfig::TestConfigFile m_config;
    UnlockedContext m_context;
    AutoX509 m_root = pki->Load("root");
    TrustAnchorOverride m_anchor{m_root};
    testsupport::ActionMastheadPathOverride m_masthead{pki->Path("masthead")};
    HookOverride<ActionUIHooks> m_ui;
    HookOverride<ActionReportHooks> m_reports;
    HookOverride<ConsoleLoginHooks> m_logins;
    ActionManagerOverride m_manager;
    UnixPlatform::BootTimeSourceOverride m_boot{&BootSeconds};
    std::unique_ptr<Site> m_site;
    std::unique_ptr<MessageFile> m_file;
    std::map<uint64_t, uint32_t> m_at;
    FileLocation m_savedStorage;
    std::string m_startDirectory;
    int m_files = 0;
};

MastheadPKI* ActionTakerTest::pki = nullptr;

constexpr uint16_t cRestartFlags = ActionStateFlags::cRestartPending | ActionStateFlags::cPendingIsRestart;

// Every way out of a call over a single action, as the manager sees it
// afterwards.
TEST_F(ActionTakerTest, EachWayLeavesItsMark) {
    Call restart;
    restart.restartKind = ActionShellParser::Restart;
    Call forcedShutdown;
    forcedShutdown.restartKind = ActionShellParser::Shutdown;
    forcedShutdown.forceRun = true;
    struct Row {
        const char* name;
        Fields fields;
        std::string script;
        Fields headers;
        const char* signer;
        bool loggedIn;
        Call call;
        bool taken;
        Code code;  // NoState: no code set
        uint16_t restartFlags;
        size_t offers, requests, starts;
        bool awaiting, running, restartArmed;
        const char* logLine;  // empty: none checked
    };
    const Row rows[] = {
        {"held back: an empty script", Standard(), "", {}, "dbname", false, {}, false, Code::EmptyScript, 0, 0, 0,
         0, false, false, false, ""},
        {"an offer not accepted yet", Standard(), cScript, {{"X-Offer", "1"}}, "dbname", false, {}, true,
         Code::NoState, 0, 1, 0, 0, true, false, false, ""},
        {"an action request", With(Standard(), "Action-UI-1", "0,1,1"), cScript, {}, "dbname", true, {}, true,
         Code::AwaitingUser, 0, 0, 1, 0, true, false, false, "Action signature verified"},
        {"a restart request to the logged-in user", Standard(), cScript, {}, "dbname", true, restart, true,
         Code::RestartPending, 0, 0, 1, 0, true, false, false, ""},
        {"a restart with nobody logged in is armed", Standard(), cScript, {}, "dbname", false, restart, true,
         Code::RestartPending, cRestartFlags, 0, 0, 0, false, false, true, ""},
        {"a shutdown with nobody logged in is armed", Standard(), cScript, {}, "dbname", false, forcedShutdown,
         true, Code::RestartPending, ActionStateFlags::cRestartPending, 0, 0, 0, false, false, true, ""},
        {"a foreign signer", Standard(), cScript, {}, "foreign", false, {}, false, Code::SignatureFailed, 0, 0,
         0, 0, false, false, false, "action failed signature verification"},
        {"a foreign signer of a request", With(Standard(), "Action-UI-1", "0,1,1"), cScript, {}, "foreign",
         true, {}, false, Code::SignatureFailed, 0, 0, 0, 0, false, false, false,
         "action failed signature verification"},
        {"the action starts", Standard(), cScript, {}, "dbname", false, {}, true, Code::NoState, 0, 0, 0, 1,
         false, true, false, "starting action"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreshManager fresh;
        LoadOne(row.fields, row.script, row.headers, row.signer);
        NotationActionState before = Block(31);
        before.currentLine = 7;
        SetBlock(31, before);
        gPosted = Posted();
        gLocalLogin = row.loggedIn;
        const uint32_t counted = ActionManager::The().CreateDeleteCount();
        EXPECT_EQ(Take(31, row.call), row.taken);

        const NotationActionState block = Block(31);
        if (row.code == Code::NoState) {
            EXPECT_EQ(block.stateCode, 0);
        } else {
            EXPECT_TRUE(HasCode(block, row.code)) << int(block.stateCode);
        }
        EXPECT_EQ(block.flagWord & cRestartFlags, row.restartFlags);
        EXPECT_EQ(gPosted.offers.size(), row.offers);
        EXPECT_EQ(gPosted.requests.size(), row.requests);
        EXPECT_EQ(gPosted.starts.size(), row.starts);
        EXPECT_EQ(Entry(31).m_awaitingReply, row.awaiting);
        ActiveAction* running = ActionManager::The().GetActiveAction();
        EXPECT_EQ(running != nullptr, row.running);
        EXPECT_EQ(ActionManager::The().CreateDeleteCount(), counted + (row.running ? 1 : 0));
        if (running) {
            EXPECT_EQ(running->ActionId(), 31u);
            EXPECT_FALSE(running->Aborted());
        }
        const ActionRestartSequence& record = ActionManager::The().Restart();
        EXPECT_EQ(record.Pending(), row.restartArmed);
        if (row.restartArmed) {
            EXPECT_EQ(record.ActionId(), 31u);
            EXPECT_EQ(record.Kind(), static_cast<uint32_t>(row.call.restartKind));
            EXPECT_EQ(record.WithoutAsking(), row.call.forceRun);
            EXPECT_EQ(record.Timer(), Instant());
            EXPECT_EQ(block.runAt, Instant());
            EXPECT_EQ(gPosted.forcedReports, 1);
        }
        if (row.code == Code::SignatureFailed) {
            EXPECT_EQ(block.currentLine, 0);
            EXPECT_EQ(gPosted.reportPending, 1);
        }
        if (row.code == Code::RestartPending) {
            EXPECT_TRUE(UnixPlatform::IsAnyRestartPending());
        }
        if (*row.logLine) {
            EXPECT_TRUE(ClientLogHas("ActionLogMessage: (action 31 ) " + std::string(row.logLine)));
        }
        // Whatever way the call took, the prepared parameters are withdrawn.
        EXPECT_FALSE(ActionManager::LookupActionParameter(ConstData("p"), nullptr));
    }
}

TEST_F(ActionTakerTest, AnItemNeitherLeafNorGroupIsBadlyFormed) {
    // A digest with an id that is no group holds the action.
    Load("--TOP\r\nContent-Type: multipart/digest; boundary=D\r\nX-Kestle-Id: 40\r\n\r\n--D\r\n" +
         ActionItem(31, Standard()) + "--D--\r\n");
    ASSERT_FALSE(Index()[At(40)].Has(Notation::cLeaf));
    bool remove = true;
    EXPECT_THROW(ActionManager::The().TakeAction(At(40), 40, true, false, false, false, 0,
                                                 ActionShellParser::NoCommand, nullptr, remove, false),
                 ActionSyntaxError);
    EXPECT_FALSE(remove);
    ActiveAction* failed = ActionManager::The().GetActiveAction();
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->ActionId(), 40u);
    EXPECT_EQ(failed->Index(), At(40));
    EXPECT_TRUE(failed->Aborted());
    EXPECT_EQ(failed->Status(), StoredCode(Code::BadlyFormed));
    EXPECT_EQ(failed->Line(), 0);
    EXPECT_TRUE(ClientLogHas("ActionLogMessage: (action 40 ) Badly formed action."));
    EXPECT_FALSE(ActionManager::LookupActionParameter(ConstData("p"), nullptr));
}

// A restart after the action ran, with a user there to ask.
TEST_F(ActionTakerTest, ARestartCallAsksTheLoggedInUser) {
    gLocalLogin = true;
    const Fields titled = With(With(With(Standard(), "Post-Action-UI-Message-Title", "Reboot%20soon"),
                                    "Post-Action-UI-Message-Text", "Save%20your%20work"),
                               "Post-Action-UI-Shutdown-Postpone-Seconds", "900");
    struct Row {
        const char* name;
        Fields fields;
        CT kind;
        bool useGivenPostpone;
        std::string title, text;
        uint32_t postpone;
        bool requestSave;
    };
    const Row rows[] = {
        {"no post-action title: the fixed restart request", Standard(), ActionShellParser::Restart, false,
         "Restart Now", cRestartSentence, 0, true},
        {"the countdown given: the fixed request postponed by it", titled, ActionShellParser::Restart, true,
         "Restart Now", cRestartSentence, 45, true},
        {"a shutdown", Standard(), ActionShellParser::Shutdown, false, "Shutdown Now",
         "Your system administrator is requesting that you shutdown your computer.  Please save any unsaved work "
         "and press 'Shutdown Now' to shutdown your computer.",
         0, true},
        {"the action's own message: an action request for the restart", titled, ActionShellParser::Restart, false,
         "Reboot soon", "Save your work", 900, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreshManager fresh;
        LoadOne(row.fields);
        gPosted = Posted();
        Call call;
        call.restartKind = row.kind;
        call.forceRun = true;
        call.countdown = 45;
        call.useGivenPostpone = row.useGivenPostpone;
        EXPECT_TRUE(Take(31, call));
        ASSERT_EQ(gPosted.requests.size(), 1u);
        const ActionRequestContent& request = gPosted.requests[0];
        EXPECT_EQ(request.id, 31u);
        EXPECT_EQ(request.title, row.title);
        EXPECT_EQ(request.shortDescription, row.text);
        EXPECT_EQ(request.commandType, static_cast<uint32_t>(row.kind));
        EXPECT_TRUE(request.forceRun);
        EXPECT_EQ(request.deadlineBehaviour, 45u);
        EXPECT_EQ(request.deadlineDelay, row.postpone);
        EXPECT_EQ(request.requestSave, row.requestSave);
        EXPECT_FALSE(request.cancellable);
        EXPECT_FALSE(request.waitForUI);
        EXPECT_TRUE(HasCode(Block(31), Code::RestartPending));
        EXPECT_EQ(Block(31).flagWord & cRestartFlags, 0);
        EXPECT_TRUE(Entry(31).m_awaitingReply);
        EXPECT_FALSE(ActionManager::The().Restart().Pending());
        EXPECT_EQ(gPosted.reportPending, 1);
    }
    // The fixed request carries everything it needs of the user.
    LoadOne(Standard());
    gPosted = Posted();
    Call call;
    call.restartKind = ActionShellParser::Restart;
    ASSERT_TRUE(Take(31, call));
    const ActionRequestContent& request = gPosted.requests.at(0);
    EXPECT_TRUE(request.includeRemoteUsers);
    EXPECT_TRUE(request.needsUser);
    EXPECT_TRUE(request.enforceDeadline);
    EXPECT_FALSE(request.hasPreview);
    EXPECT_TRUE(request.preActionMessage.empty());
    EXPECT_TRUE(request.previewText.empty());
    EXPECT_TRUE(request.groupList.empty());
}

// A sub-action of a group asks for its restart: the group leader's entry
// waits for the answer, and both carry the code.
TEST_F(ActionTakerTest, ASubActionsRestartIsTheGroupLeaders) {
    const std::string group = "--TOP\r\nContent-Type: multipart/digest; boundary=G\r\nX-Kestle-Id: 1\r\n"
                              "X-Action-Component-Type: Group Header\r\n"
                              "X-Tavrel-Minimum-Required-Client-Version: 7.0.0.0\r\n\r\n"
                              "--G\r\n" + ActionItem(2, Standard()) + "--G--\r\n";
    for (const bool loggedIn : {true, false}) {
        SCOPED_TRACE(loggedIn ? "asked" : "armed");
        FreshManager fresh;
        Load(group);
        ASSERT_TRUE(Index().IsMultiActionGroupLeader(At(1)));
        ASSERT_TRUE(Index()[At(2)].Has(Notation::cMultiActionGroup));
        gLocalLogin = loggedIn;
        gPosted = Posted();
        Call call;
        call.restartKind = ActionShellParser::Restart;
        EXPECT_TRUE(Take(2, call));
        EXPECT_TRUE(HasCode(Block(2), Code::RestartPending));
        EXPECT_TRUE(HasCode(Block(1), Code::RestartPending));
        EXPECT_EQ(gPosted.requests.size(), loggedIn ? 1u : 0u);
        EXPECT_EQ(Entry(1).m_awaitingReply, loggedIn);
        EXPECT_EQ(ActionManager::The().Restart().Pending(), !loggedIn);
        EXPECT_EQ(Block(2).flagWord & cRestartFlags, loggedIn ? 0 : cRestartFlags);
        if (loggedIn) {
            EXPECT_EQ(gPosted.requests[0].title, "Restart Now");
        }
    }
}

// The end-user-group question, and the 120 seconds its answer holds.
TEST_F(ActionTakerTest, TheEndUserGroupAnswerHoldsForTwoMinutes) {
    gLocalLogin = true;
    const Fields headers = Format70({{"Action-Active-User-Requirement", "RequireUser"},
                                     {"Action-UI-End-User-Group", "admins"},
                                     {"Action-UI-Remote-Consoles", "1"}});
    struct Row {
        const char* name;
        bool answered;
        int64_t answerAge;  // seconds before now
        bool runs;
    };
    const Row rows[] = {
        {"never answered", false, 0, false},
        {"answered just now", true, 0, true},
        {"answered 119 seconds ago", true, 119, true},
        {"answered 120 seconds ago", true, 120, false},
        {"answered 130 seconds ago", true, 130, false},
        {"an answer 100 seconds ahead (clock set back)", true, -100, true},
        {"an answer 130 seconds ahead", true, -130, false},
        {"a stale answer that no longer says yes", false, 10, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreshManager fresh;
        LoadOne(Standard(), cScript, headers);
        ASSERT_TRUE(Index()[At(31)].Has(Notation::cActionContent70));
        Entry(31).m_filterSatisfied = row.answered;
        Entry(31).m_filterTime = cNow - TimeInterval::Seconds(row.answerAge);
        gPosted = Posted();
        Call approved;
        approved.approved = true;
        EXPECT_EQ(Take(31, approved), row.runs);
        EXPECT_EQ(ActionManager::The().GetActiveAction() != nullptr, row.runs);
        if (row.runs) {
            EXPECT_TRUE(gPosted.requests.empty());
            continue;
        }
        EXPECT_TRUE(HasCode(Block(31), Code::AwaitingUser));
        EXPECT_TRUE(Entry(31).m_awaitingReply);
        EXPECT_FALSE(Entry(31).m_filterSatisfied);
        ASSERT_EQ(gPosted.requests.size(), 1u);
        const ActionRequestContent& question = gPosted.requests[0];
        EXPECT_TRUE(question.waitForUI);
        EXPECT_TRUE(question.enforceDeadline);
        EXPECT_FALSE(question.needsUser);
        EXPECT_TRUE(question.includeRemoteUsers);
        EXPECT_FALSE(question.forceRun);
        EXPECT_FALSE(question.requestSave);
        EXPECT_EQ(question.deadlineBehaviour, 0u);
        EXPECT_EQ(question.deadlineDelay, 0u);
        EXPECT_EQ(question.groupList, "admins");
        EXPECT_TRUE(question.title.empty());
        EXPECT_EQ(question.commandType, 0u);
    }
}

// "action-ui-1" asks the user once; an approved action goes to its run.
TEST_F(ActionTakerTest, AnApprovedActionIsNotAskedAgain) {
    gLocalLogin = true;
    LoadOne(With(With(Standard(), "Action-UI-1", "1,1,1"), "Action-Parameter",
                 "\"action issue date\"=\"Mon, 01 Jun 2026 10:00:00 +0000\""));
    Call approved;
    approved.approved = true;
    EXPECT_TRUE(Take(31, approved));
    EXPECT_TRUE(gPosted.requests.empty());
    ASSERT_NE(ActionManager::The().GetActiveAction(), nullptr);
    EXPECT_TRUE(ClientLogHas("ActionLogMessage: (action 31 ) action signature verified"));
    EXPECT_FALSE(ClientLogHas("ActionLogMessage: (action 31 ) Action signature verified"));
    ASSERT_EQ(gPosted.starts.size(), 1u);
    const ActionStartProgressContent& start = gPosted.starts[0];
    EXPECT_EQ(start.id, 31u);
    EXPECT_EQ(start.issuer, "jsmith");
    EXPECT_EQ(start.tryCount, 1);
    EXPECT_EQ(start.name, "Fix it");
    EXPECT_FALSE(start.noUI);
    EXPECT_FALSE(start.isOffer);
    EXPECT_EQ(start.issued, Instant(1780308000 * cSecond));
    // No progress texts: no progress message.
    EXPECT_TRUE(gPosted.messages.empty());
}

// The request shows what the action's header fields say, decoded.
TEST_F(ActionTakerTest, TheActionRequestShowsTheDecodedFields) {
    gLocalLogin = true;
    const std::string script = "// first\r\n// second\r\n";
    struct Row {
        const char* name;
        Fields fields;
        std::string title, shortDescription, preAction;
    };
    const Fields ui = With(With(With(Standard(), "Action-UI-1", "1,1,1"), "Action-UI-Allow-Postpone-Seconds", "600"),
                           "Action-UI-Autorun-Seconds", "30");
    const Row rows[] = {
        {"without a name: the subject", ui, "Fix it", "", ""},
        {"with a name: its texts",
         With(With(With(ui, "Action-UI-Name", "Patch%20Day"), "Action-UI-Short-Description", "Two%25%20faster"),
              "Action-UI-Confirmation-Message", "Go%3F"),
         "Patch Day", "Two% faster", "Go?"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreshManager fresh;
        LoadOne(With(row.fields, "Action-Parameter", "\"p\"=\"1\""), script);
        gPosted = Posted();
        EXPECT_TRUE(Take(31));
        ASSERT_EQ(gPosted.requests.size(), 1u);
        const ActionRequestContent& request = gPosted.requests[0];
        EXPECT_EQ(request.title, row.title);
        EXPECT_EQ(request.shortDescription, row.shortDescription);
        EXPECT_EQ(request.preActionMessage, row.preAction);
        EXPECT_EQ(request.previewText, script);
        EXPECT_TRUE(request.hasPreview);
        EXPECT_TRUE(request.cancellable);
        EXPECT_TRUE(request.enforceDeadline);
        EXPECT_FALSE(request.needsUser);
        EXPECT_EQ(request.deadlineDelay, 600u);
        EXPECT_EQ(request.deadlineBehaviour, 30u);
        EXPECT_EQ(request.commandType, 0u);
        EXPECT_EQ(request.laterCommandType, 0u);
        // Published while the call ran, withdrawn when it ended.
        ASSERT_EQ(gPosted.parameterSeen.size(), 1u);
        EXPECT_TRUE(gPosted.parameterSeen[0]);
        EXPECT_FALSE(ActionManager::LookupActionParameter(ConstData("p"), nullptr));
    }
    // No postponing when the call says so.
    LoadOne(ui);
    gPosted = Posted();
    Call noPostpone;
    noPostpone.noPostpone = true;
    EXPECT_TRUE(Take(31, noPostpone));
    EXPECT_EQ(gPosted.requests.at(0).deadlineDelay, 0u);
}

TEST_F(ActionTakerTest, OnlyTheText1RequiresDownloads) {
    struct Row {
        const char* name;
        const char* value;  // null: no field
        bool emptied;
    };
    const Row rows[] = {
        {"1", "1", true},
        {"true", "true", false},
        {"a blank after the 1", "1 ", false},
        {"01", "01", false},
        {"absent", nullptr, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreshManager fresh;
        LoadOne(row.value ? With(Standard(), "Action-Requires-Downloads", row.value) : Standard());
        std::filesystem::create_directories(DownloadFolder());
        const std::string stray = DownloadFolder() + "/left_over";
        testsupport::WriteWholeFile(stray, "old");
        Call call;
        call.checkDownloads = false;
        EXPECT_TRUE(Take(31, call));
        EXPECT_NE(ActionManager::The().GetActiveAction(), nullptr);
        EXPECT_EQ(testsupport::PathExists(stray), !row.emptied);
        EXPECT_TRUE(testsupport::PathExists(DownloadFolder()));
    }
}

// Files that cannot be moved into place fail the action for good (213);
// its download job is cancelled.
TEST_F(ActionTakerTest, FilesThatCannotBeMovedFailTheAction) {
    // Job folders outside the data folder are refused by the file layer.
    SetDownloadStorage(m_dir / "elsewhere");
    LoadOne(With(Standard(), "Action-Requires-Downloads", "1"));
    Call call;
    call.checkDownloads = false;
    const uint32_t counted = ActionManager::The().CreateDeleteCount();
    EXPECT_THROW(Take(31, call), DownloadJobFailed);
    ActiveAction* failed = ActionManager::The().GetActiveAction();
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->ActionId(), 31u);
    EXPECT_TRUE(failed->Aborted());
    EXPECT_EQ(failed->Status(), StoredCode(Code::DownloadJobFailed));
    EXPECT_TRUE(ClientLogHas("ActionLogMessage: (action 31 ) MoveFiles before running action failed"));
    EXPECT_FALSE(ActionManager::LookupActionParameter(ConstData("p"), nullptr));
    EXPECT_EQ(ActionManager::The().CreateDeleteCount(), counted);
}

// A download folder that cannot be emptied holds the action back with code
// 227, before anything is posted or run.
// A script whose download lines cannot be read fails the run at the line
// the parser reached (226).
TEST_F(ActionTakerTest, AScriptThatCannotBeReadFailsTheRunAtItsLine) {
    LoadOne(Standard(), "// one\r\n// two\r\nno such command\r\n");
    EXPECT_THROW(Take(31), ActionSyntaxError);
    ActiveAction* failed = ActionManager::The().GetActiveAction();
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->ActionId(), 31u);
    EXPECT_EQ(failed->Status(), StoredCode(Code::BadlyFormed));
    EXPECT_EQ(failed->Line(), 3);
    EXPECT_TRUE(gPosted.starts.empty());
    EXPECT_FALSE(ActionManager::LookupActionParameter(ConstData("p"), nullptr));
}

TEST_F(ActionTakerTest, ADownloadFolderThatCannotBeEmptiedRefusesTheAction) {
    gLocalLogin = true;
    struct Row {
        const char* name;
        Fields fields;
    };
    const Row rows[] = {
        {"before a request", With(Standard(), "Action-UI-1", "0,1,1")},
        {"before the files are moved", With(Standard(), "Action-Requires-Downloads", "1")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreshManager fresh;
        LoadOne(row.fields);
        // The file layer never empties a folder through a link.
        std::filesystem::remove_all(DownloadFolder());
        std::filesystem::create_directories(m_dir / "target");
        std::filesystem::create_directory_symlink(m_dir / "target", DownloadFolder());
        gPosted = Posted();
        Call call;
        call.checkDownloads = false;
        EXPECT_FALSE(Take(31, call));
        EXPECT_TRUE(HasCode(Block(31), Code::DownloadFolderUnusable));
        EXPECT_TRUE(gPosted.requests.empty());
        EXPECT_EQ(ActionManager::The().GetActiveAction(), nullptr);
        EXPECT_TRUE(ClientLogHas("ActionLogMessage: (action 31 ) Cannot empty _Download directory"));
        std::filesystem::remove(DownloadFolder());
    }
}

// A notation that cannot be read takes its content file out of the index.
TEST_F(ActionTakerTest, AnUnreadableNotationMakesTheFileProblematic) {
    LoadOne(Standard());
    const uint32_t records = Index().GetLength();
    NotationCache::TheNotationCache().ReleaseAll();
    const std::string notations = m_file->GetNotationFileLocation().FullPathName();
    ASSERT_TRUE(testsupport::PathExists(notations));
    testsupport::WriteWholeFile(notations, "not a notation file");
    EXPECT_FALSE(Take(31));
    EXPECT_LT(Index().GetLength(), records);
    EXPECT_EQ(ActionManager::The().GetActiveAction(), nullptr);
    const std::string file = m_file->Location().FullPathName();
    EXPECT_TRUE(ClientLogHas("ActionManager::TakeAction Problematic file " + file + " kestle 31"));
    EXPECT_FALSE(ActionManager::LookupActionParameter(ConstData("p"), nullptr));
}

TEST_F(ActionTakerTest, AnOfferIsTitledByItsNameOrItsPostActionTitle) {
    struct Row {
        const char* name;
        Fields fields;
        std::string title;
    };
    const Row rows[] = {
        {"a name", With(With(Standard(), "Action-UI-Name", "Get%20Tools"), "Post-Action-UI-Message-Title", "Done"),
         "Get Tools"},
        {"no name: the post-action title", With(Standard(), "Post-Action-UI-Message-Title", "Tools%20ready"),
         "Tools ready"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreshManager fresh;
        LoadOne(With(row.fields, "Action-UI-Remote-Consoles", "1"), cScript, {{"X-Offer", "1"}});
        gPosted = Posted();
        EXPECT_TRUE(Take(31));
        ASSERT_EQ(gPosted.offers.size(), 1u);
        EXPECT_EQ(gPosted.offers[0].id, 31u);
        EXPECT_EQ(gPosted.offers[0].title, row.title);
        EXPECT_TRUE(gPosted.offers[0].includeRemoteUsers);
        EXPECT_TRUE(Entry(31).m_awaitingReply);
    }
    // An accepted offer runs.
    LoadOne(Standard(), cScript, {{"X-Offer", "1"}});
    NotationActionState block = Block(31);
    block.flagWord = static_cast<uint16_t>(block.flagWord | ActionStateFlags::cOfferAccepted);
    SetBlock(31, block);
    gPosted = Posted();
    EXPECT_TRUE(Take(31));
    EXPECT_TRUE(gPosted.offers.empty());
    EXPECT_NE(ActionManager::The().GetActiveAction(), nullptr);
    ASSERT_EQ(gPosted.starts.size(), 1u);
    EXPECT_TRUE(gPosted.starts[0].isOffer);
}

TEST_F(ActionTakerTest, TheRestartProbeReadsOneScriptLine) {
    struct Row {
        const char* line;
        bool found;
        CT kind;
        uint32_t seconds;
        bool hasSeconds;
    };
    const Row rows[] = {
        {"restart", true, ActionShellParser::Restart, 0, false},
        {"restart 60", true, ActionShellParser::Restart, 60, true},
        {"Shutdown 5", true, ActionShellParser::Shutdown, 5, true},
        {"restart 99999999999", true, ActionShellParser::Restart, cMaxRestartSeconds, true},
        {"restart 2147483648", true, ActionShellParser::Restart, cMaxRestartSeconds, true},
        {"restart 2147483647", true, ActionShellParser::Restart, 2147483647u, true},
        {"restart soon", true, ActionShellParser::Restart, 0, true},
        {"restart 60\r\nshutdown", true, ActionShellParser::Restart, 60, true},
        {"  shutdown", true, ActionShellParser::Shutdown, 0, false},
        {"\r\nrestart 60", false, ActionShellParser::NoCommand, 0, false},
        {"relay", false, ActionShellParser::NoCommand, 0, false},
        {"action requires restart", false, ActionShellParser::NoCommand, 0, false},
        {"no such command", false, ActionShellParser::NoCommand, 0, false},
        {"", false, ActionShellParser::NoCommand, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        RestartCommand command;
        command.seconds = 77;
        EXPECT_EQ(ProbeRestartCommand(ConstData(row.line), command), row.found);
        if (!row.found) {
            EXPECT_EQ(command.seconds, 77u);
            continue;
        }
        EXPECT_EQ(command.kind, row.kind);
        EXPECT_EQ(command.seconds, row.seconds);
        EXPECT_EQ(command.hasSeconds, row.hasSeconds);
    }
}

// The running action carries the restart its "post-action-shutdown" asks
// for, and the progress message goes to a logged-in user.
TEST_F(ActionTakerTest, TheRunCarriesItsPostActionRestartAndProgress) {
    struct Row {
        const char* name;
        const char* shutdown;
        CT kind;
        uint32_t seconds;
        bool force;
    };
    const Row rows[] = {
        {"restart with a delay", "restart 60", ActionShellParser::Restart, 60, true},
        {"shutdown without one", "shutdown", ActionShellParser::Shutdown, 0, false},
        {"not a restart command", "relay", ActionShellParser::NoCommand, 0, false},
    };
    gLocalLogin = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreshManager fresh;
        LoadOne(With(With(With(Standard(), "Post-Action-Shutdown", row.shutdown), "Action-UI-Progress-Title",
                          "Working%21"),
                     "Action-UI-End-User-Group", "staff"));
        gPosted = Posted();
        EXPECT_TRUE(Take(31));
        ActiveAction* running = ActionManager::The().GetActiveAction();
        ASSERT_NE(running, nullptr);
        EXPECT_EQ(running->PostActionKind(), row.kind);
        EXPECT_EQ(running->PostSeconds(), row.seconds);
        EXPECT_EQ(running->PostForce(), row.force);
        ASSERT_EQ(gPosted.messages.size(), 1u);
        EXPECT_EQ(gPosted.messages[0].id, 31u);
        EXPECT_EQ(gPosted.messages[0].title, "Working!");
        EXPECT_EQ(gPosted.messages[0].groupList, "staff");
        EXPECT_FALSE(gPosted.messages[0].isCompletionMessage);
        EXPECT_EQ(Entry(31).m_postActionMessageTitle, "Working!");
    }
}

// A group's run: the first sub-action that may run starts under the
// group's signer, the group's run begins on its leader.
TEST_F(ActionTakerTest, AGroupRunsItsSubActions) {
    Load(GroupItem({{"Action-UI-Name", "Monthly%20Patches"}}, {Standard(), Standard()}));
    ASSERT_TRUE(Index().IsMultiActionGroupLeader(At(1)));
    EXPECT_TRUE(Take(1));
    ActiveAction* running = ActionManager::The().GetActiveAction();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->ActionId(), 2u);
    EXPECT_EQ(running->Index(), At(2));
    const NotationActionState leader = Block(1);
    EXPECT_EQ(leader.stopLine, 0xFFFF);
    EXPECT_EQ(leader.currentLine, 1);
    EXPECT_EQ(leader.runCount, 1);
    EXPECT_EQ(leader.tryCount, 1);
    EXPECT_EQ(leader.flagWord & ActionStateFlags::cStateSet, 0);
    EXPECT_TRUE(Index()[At(1)].Has(Notation::cFailed));
    // The group's start record, then the sub-action's.
    ASSERT_EQ(gPosted.starts.size(), 2u);
    EXPECT_EQ(gPosted.starts[0].id, 1u);
    EXPECT_EQ(gPosted.starts[1].id, 2u);
    for (const ActionStartProgressContent& start : gPosted.starts) {
        EXPECT_EQ(start.name, "Monthly Patches");
        EXPECT_EQ(start.issuer, "jsmith");
        EXPECT_EQ(start.tryCount, 1);
    }
    EXPECT_TRUE(ClientLogHas("ActionLogMessage: (action 1 ) starting group action"));
    EXPECT_TRUE(ClientLogHas("ActionLogMessage: (action 2 ) starting sub action"));
    EXPECT_FALSE(ClientLogHas("ActionLogMessage: (action 1 ) starting action"));
}

// A group that asks the user first shows no script: its preview is a mark.
TEST_F(ActionTakerTest, AGroupsRequestPreviewsNoScript) {
    gLocalLogin = true;
    Load(GroupItem({{"Action-UI-1", "0,1,1"}}, {With(Standard(), "Action-Parameter", "\"p\"=\"1\"")}));
    EXPECT_TRUE(Take(1));
    ASSERT_EQ(gPosted.requests.size(), 1u);
    // The inspectors see the parameters of the sub-action the group reached.
    EXPECT_TRUE(gPosted.parameterSeen.at(0));
    EXPECT_EQ(gPosted.requests[0].id, 1u);
    EXPECT_EQ(gPosted.requests[0].previewText, "*** Group Action ***");
    EXPECT_TRUE(HasCode(Block(1), Code::AwaitingUser));
    EXPECT_TRUE(HasCode(Block(2), Code::AwaitingUser));
    EXPECT_TRUE(Entry(1).m_awaitingReply);
    EXPECT_EQ(ActionManager::The().GetActiveAction(), nullptr);
}

// A group with nothing to run at the start of a run leaves the list as it
// is; one that ran its last sub-action is cleared and, when its
// "post-action-shutdown" says so, taken again for the restart.
TEST_F(ActionTakerTest, AGroupAtItsEnd) {
    const Fields notRelevant = With(Standard(), "X-Relevant-When", "world \"color\" = \"red\"");
    Load(GroupItem({}, {notRelevant, notRelevant}));
    bool remove = false;
    const NotationActionState before = Block(1);
    EXPECT_FALSE(Take(1, {}, &remove));
    EXPECT_TRUE(remove);
    EXPECT_EQ(Block(1), before);
    EXPECT_EQ(ActionManager::The().GetActiveAction(), nullptr);

    struct Row {
        const char* name;
        const char* shutdown;  // null: no header
        bool loggedIn;
        bool restarts;
        CT kind;
        bool force;
        uint32_t seconds;
    };
    const Row rows[] = {
        {"no post-action-shutdown", nullptr, false, false, ActionShellParser::NoCommand, false, 0},
        {"not a restart command", "relay", false, false, ActionShellParser::NoCommand, false, 0},
        {"restart 60, nobody logged in", "restart 60", false, true, ActionShellParser::Restart, true, 60},
        {"restart without a number", "restart", false, true, ActionShellParser::Restart, false, 0},
        {"shutdown 10", "shutdown 10", false, true, ActionShellParser::Shutdown, true, 10},
        {"restart 60, asked", "restart 60", true, true, ActionShellParser::Restart, true, 60},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreshManager fresh;
        Fields headers;
        if (row.shutdown) headers.emplace_back("Post-Action-Shutdown", row.shutdown);
        Load(GroupItem(headers, {Standard(), Standard()}));
        // The run went past its last sub-action.
        NotationActionState block = Block(1);
        block.stopLine = 0xFFFF;
        block.currentLine = 3;
        block.flagWord = static_cast<uint16_t>(block.flagWord | ActionStateFlags::cStateSet);
        block.stateCode = StoredCode(Code::AwaitingDownloads);
        SetBlock(1, block);
        gLocalLogin = row.loggedIn;
        gPosted = Posted();
        bool removed = true;
        EXPECT_FALSE(Take(1, {}, &removed));
        EXPECT_FALSE(removed);
        EXPECT_EQ(ActionManager::The().GetActiveAction(), nullptr);
        EXPECT_TRUE(ClientLogHas("ActionLogMessage: (action 1 ) ending group action (completed)"));
        const NotationActionState after = Block(1);
        EXPECT_EQ(after.stopLine, 0);
        const ActionRestartSequence& record = ActionManager::The().Restart();
        if (!row.restarts) {
            EXPECT_EQ(after.flagWord & (ActionStateFlags::cStateSet | cRestartFlags), 0);
            EXPECT_FALSE(record.Pending());
            EXPECT_TRUE(gPosted.requests.empty());
            continue;
        }
        EXPECT_TRUE(HasCode(after, Code::RestartPending));
        EXPECT_EQ(after.flagWord & cRestartFlags,
                  row.kind == ActionShellParser::Restart ? cRestartFlags : ActionStateFlags::cRestartPending);
        if (row.loggedIn) {
            EXPECT_FALSE(record.Pending());
            ASSERT_EQ(gPosted.requests.size(), 1u);
            const ActionRequestContent& request = gPosted.requests[0];
            EXPECT_EQ(request.title, "Restart Now");
            EXPECT_EQ(request.commandType, static_cast<uint32_t>(row.kind));
            EXPECT_EQ(request.forceRun, row.force);
            EXPECT_EQ(request.deadlineBehaviour, row.seconds);
            EXPECT_EQ(request.deadlineDelay, 0u);
            EXPECT_TRUE(Entry(1).m_awaitingReply);
            continue;
        }
        EXPECT_TRUE(gPosted.requests.empty());
        EXPECT_TRUE(record.Pending());
        EXPECT_EQ(record.ActionId(), 1u);
        EXPECT_EQ(record.Kind(), static_cast<uint32_t>(row.kind));
        EXPECT_EQ(record.WithoutAsking(), row.force);
    }
}

// A group already waiting for its restart, offered the restart again, is
// asked to restart now: a short countdown, no force, no deadline.
TEST_F(ActionTakerTest, AGroupWaitingForItsRestartIsAskedToRestartNow) {
    gLocalLogin = true;
    struct Row {
        const char* name;
        uint16_t reached;
        bool restartNow;
    };
    const Row rows[] = {
        {"within its sub-actions", 2, true},
        {"past them, with a post-action title", 3, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreshManager fresh;
        Load(GroupItem({{"Post-Action-UI-Message-Title", "Reboot"}}, {Standard(), Standard()}));
        NotationActionState block = Block(1);
        block.flagWord = static_cast<uint16_t>(block.flagWord | ActionStateFlags::cStateSet);
        block.stateCode = StoredCode(Code::RestartPending);
        block.currentLine = row.reached;
        block.runAt = cNow + TimeInterval::Seconds(3600);
        SetBlock(1, block);
        gPosted = Posted();
        Call call;
        call.restartKind = ActionShellParser::Restart;
        call.forceRun = true;
        call.countdown = 600;
        EXPECT_TRUE(Take(1, call));
        ASSERT_EQ(gPosted.requests.size(), 1u);
        const ActionRequestContent& request = gPosted.requests[0];
        if (row.restartNow) {
            EXPECT_EQ(request.title, "Restart Now");
            EXPECT_FALSE(request.forceRun);
            EXPECT_EQ(request.deadlineBehaviour, 30u);
            EXPECT_TRUE(request.deadline == TimeObject());
        } else {
            // The group's own message asks for the restart.
            EXPECT_EQ(request.title, "Reboot");
            EXPECT_TRUE(request.forceRun);
            EXPECT_EQ(request.deadlineBehaviour, 600u);
            EXPECT_TRUE(request.deadline == TimeObject(block.runAt, TimeZone()));
        }
        EXPECT_TRUE(HasCode(Block(1), Code::RestartPending));
    }
}

}  // namespace
