// Run control alone: every call it makes into the managers above it goes
// through RunControlHooks, and with the defaults of a process whose start-up
// filled nothing in, it finds no command, no action site, no changed site
// and nobody to trigger. Recording fakes stand in for the managers.
#include "runtime/control/RunControlHooks.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "foundation/languages/ManyVersion.h"
#include "runtime/ClientConfigurationFixture.h"
#include "runtime/configuration/SettingValueAccess.h"
#include "runtime/control/ControlManager.h"
#include "runtime/files/FileErrors.h"
#include "runtime/options/OptionsManager.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"
#include "transport/http/messages/AuthenticationHandler.h"

namespace {

using testsupport::TempDir;

// What the fake managers were asked, in order, as readable lines.
struct Recorder {
    // Handed out front first by FakeReadCommand, which removes each command as it goes, so a
    // command can be read only once.
    std::deque<ControlCommand> commands;
    std::vector<std::string> calls;
    bool actionSite = false;
    uint32_t actionSiteVersion = 0;
    // Lives in the recorder so that it outlasts the fake that passes it out through a
    // ConstManyVersionRef.
    ManyVersionOfSize<ManyVersion::fixedSize> actionSiteManyVersion{};
    bool wouldGather = false;
    bool siteFound = false;
    HostSelectorEntry selected;
    bool relayValid = true;
    std::vector<std::string> changedSites;
    // A name from changedSites whose save callback throws. While it is empty, the named sites save
    // without an error.
    std::string failingSite;
};

// The fakes are free functions with no state of their own, so they reach the current test's
// recorder through this pointer. It is set only while a fixture exists, and calling a fake outside
// that time would dereference null.
Recorder* s_recorder = nullptr;

// Taking uint64_t lets one helper print flags, ports, command numbers and 64-bit action ids
// without truncation. A bool comes out as 0 or 1, which is how flags appear in the expected lines.
std::string Text(uint64_t value) { return std::to_string(value); }

// An empty queue returns false and leaves the command untouched. Reads are not logged, so the
// expected call lists show only what a command led to.
bool FakeReadCommand(ControlCommand& command) {
    if (s_recorder->commands.empty()) return false;
    command = s_recorder->commands.front();
    s_recorder->commands.pop_front();
    return true;
}
void FakeConfigureListener(bool listen, uint16_t port, const ClientWOLForwardingParameters& parameters) {
    s_recorder->calls.push_back("listener " + Text(listen) + " " + Text(port) + " " +
                                Text(parameters.forwardingEnabled));
}
void FakeDownloadPinged(uint64_t actionId) { s_recorder->calls.push_back("ping " + Text(actionId)); }
bool FakeActionSiteVersion(uint32_t& version, ConstManyVersionRef& manyVersion) {
    s_recorder->calls.push_back("action site");
    if (!s_recorder->actionSite) return false;
    version = s_recorder->actionSiteVersion;
    manyVersion = s_recorder->actionSiteManyVersion;
    return true;
}
// The found flag and the return value are separate answers. In the "hash gathers" row found stays
// false while the return value is true, and the command still becomes pending.
bool FakeWouldGather(bool& found, uint32_t version, bool multiVersion, uint32_t urlChecksum) {
    s_recorder->calls.push_back("would gather " + Text(version) + " " + Text(multiVersion) + " " + Text(urlChecksum));
    found = s_recorder->siteFound;
    return s_recorder->wouldGather;
}
void FakeResetTooSoon() { s_recorder->calls.push_back("too soon"); }
void FakeCommandArrived(const ControlCommand& c) {
    s_recorder->calls.push_back("arrived " + Text(c.command) + " " + Text(c.messageId) + " " + Text(c.argument1) +
                                " " + Text(c.argument2));
}
const HostSelectorEntry& FakeSelectedRelay() { return s_recorder->selected; }
// Logs the name before storing the entry, so clearing the relay shows up as "set relay " with
// nothing after the space.
void FakeSetSelectedRelay(const HostSelectorEntry& entry) {
    s_recorder->calls.push_back("set relay " + entry.name);
    s_recorder->selected = entry;
}
bool FakeIsValidRelay(const FileLocation&, const HostSelectorEntry& entry) {
    s_recorder->calls.push_back("valid " + entry.name);
    return s_recorder->relayValid;
}
// Nothing is caught here, so an exception from a save ends the loop unless the visitor handles it.
// The callback captures the name by value and does not depend on the loop's reference.
void FakeForEachChangedSite(const ChangedSiteVisit& visit) {
    for (const std::string& name : s_recorder->changedSites) {
        visit(Stringy(name.c_str()), [name] {
            s_recorder->calls.push_back("save " + name);
            // Thrown after the line is logged, so a failed save still counts as attempted in the
            // recorded calls.
            if (name == s_recorder->failingSite) throw BadFileNameError();
        });
    }
}
void FakeReconnected(AuthenticationHandler&) { s_recorder->calls.push_back("reconnected"); }

class RunControlHooksTest : public testing::Test {
protected:
    // Members are constructed before this body runs, so both the recorder and the hook table exist
    // when the fakes are installed.
    RunControlHooksTest() {
        s_recorder = &recorder;
        RunControlHooks& fake = hooks.Hooks();
        fake.ReadCommand = FakeReadCommand;
        fake.ConfigureListener = FakeConfigureListener;
        fake.DownloadPinged = FakeDownloadPinged;
        fake.ActionSiteVersion = FakeActionSiteVersion;
        fake.WouldGatherMatchingSites = FakeWouldGather;
        fake.ResetEvaluationTooSoonTimer = FakeResetTooSoon;
        fake.CommandArrived = FakeCommandArrived;
        fake.SelectedRelay = FakeSelectedRelay;
        fake.SetSelectedRelay = FakeSetSelectedRelay;
        fake.IsValidRelay = FakeIsValidRelay;
        fake.ForEachChangedSite = FakeForEachChangedSite;
        fake.Reconnected = FakeReconnected;
    }
    // Runs before the members are destroyed, so no fake may be called while they are being torn
    // down.
    ~RunControlHooksTest() override { s_recorder = nullptr; }

    // The message id comes last here because few rows need one, but it is printed second in the
    // "arrived" line, straight after the command number.
    static ControlCommand Command(ClientCommandID command, uint32_t argument1, uint32_t argument2 = 0,
                                  uint32_t messageId = 0) {
        ControlCommand c;
        c.command = command;
        c.argument1 = argument1;
        c.argument2 = argument2;
        c.messageId = messageId;
        return c;
    }

    // Declared first because clientFile and storage are built from its path; it is also destroyed
    // after them.
    TempDir dir;
    testconfig::ClientFileOverride clientFile{dir / "client.ini", testconfig::ClientFileOverride::Content::cEmpty};
    testsupport::StoragePathOverride storage{dir.Path()};
    testsupport::LogOverride clientLog;
    Recorder recorder;
    HookOverride<RunControlHooks> hooks;
};

// A command that stays pending resets the too-soon timer and is then announced, in that order. One
// that is not kept stops after the question that decided it.
TEST_F(RunControlHooksTest, CommandsAreJudgedThroughTheHooks) {
    struct Row {
        const char* name;
        ControlCommand command;
        bool actionSite;
        bool wouldGather;
        bool pending;
        std::vector<std::string> calls;
    };
    // The ping's two arguments form one 64-bit id with argument2 as the high half: 5 * 4294967296
    // + 8 = 21474836488. For the hash commands argument1 is the URL checksum and argument2 the
    // version, so (77, 12) is asked as "12 0 77", and the MV form turns the middle flag to 1.
    const Row rows[] = {
        {"ping", Command(ClientCommand::DownloadPing, 8, 5), false, false, false, {"ping 21474836488"}},
        {"no action site", Command(ClientCommand::GatherAction, 41), false, false, false, {"action site"}},
        {"action site current", Command(ClientCommand::GatherAction, 41), true, false, false, {"action site"}},
        {"action site behind",
         Command(ClientCommand::GatherAction, 42, 0, 9),
         true,
         false,
         true,
         {"action site", "too soon", "arrived 2 9 42 0"}},
        {"many-version current", Command(ClientCommand::GatherActionMV, 0), true, false, false, {"action site"}},
        {"hash gathers",
         Command(ClientCommand::GatherHash, 77, 12, 3),
         false,
         true,
         true,
         {"would gather 12 0 77", "too soon", "arrived 9 3 77 12"}},
        {"hash does not gather", Command(ClientCommand::GatherHashMV, 77, 12), false, false, false,
         {"would gather 12 1 77"}},
        {"other", Command(ClientCommand::Register, 1, 2, 4), false, false, true, {"too soon", "arrived 7 4 1 2"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh manager for each row keeps a pending command from carrying over into the next
        // one.
        ControlManager control;
        recorder.calls.clear();
        recorder.commands = {row.command};
        recorder.actionSite = row.actionSite;
        // Fixed for all rows, so the command's argument decides: GatherAction 41 matches and is
        // dropped, while 42 differs and becomes pending.
        recorder.actionSiteVersion = 41;
        recorder.wouldGather = row.wouldGather;
        EXPECT_EQ(control.IsPendingCommand(), row.pending);
        EXPECT_EQ(recorder.calls, row.calls);
        if (row.pending) {
            EXPECT_EQ(control.GetPendingCommand(), row.command);
        }
    }
}

TEST_F(RunControlHooksTest, TheSelectedRelayAndTheListenerGoThroughTheHooks) {
    ControlManager control;
    recorder.selected.name = "relay.example";
    // Takes the relay from the SelectedRelay hook and keeps it under this URL, which the load
    // below must repeat to get it back.
    control.SaveSelectedRelay(ConstData("http://relay/gather"));
    HostSelectorEntry stored;
    ASSERT_TRUE(control.LoadSelectedRelay(stored, ConstData("http://relay/gather")));
    EXPECT_EQ(stored.name, "relay.example");

    // A stored relay the relay selection no longer accepts is dropped.
    recorder.relayValid = false;
    EXPECT_TRUE(control.InitLastRelaySelectTime(FileLocation("/d"), ConstData("http://relay/gather")));
    // The calls have not been cleared since the test began, so this also shows that saving and
    // loading neither validate nor replace the selected relay.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"valid relay.example", "set relay "}));
    EXPECT_EQ(recorder.selected.name, "");

    recorder.calls.clear();
    control.Registered();
    ASSERT_EQ(recorder.calls.size(), 1u);
    // Only the nine characters of the prefix are compared, leaving the listen flag, port and
    // forwarding flag open.
    EXPECT_EQ(recorder.calls[0].substr(0, 9), "listener ");
}

TEST_F(RunControlHooksTest, ChangedSitesAreSavedThroughTheHooks) {
    recorder.changedSites = {"alpha", "beta", "gamma"};
    recorder.failingSite = "beta";
    ControlManager control;
    control.SaveChangedSites();
    // "save gamma" shows that the failure at beta does not stop the remaining sites. The failure
    // surfaces instead as a request for a full report.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"save alpha", "save beta", "save gamma"}));
    EXPECT_TRUE(OptionsManager::The().GetFullReportNeeded());
}

TEST_F(RunControlHooksTest, AConnectionEventWithTriggersReachesTheHook) {
    // Set before the event is triggered, since this test covers the case with connection triggers
    // enabled.
    SetSettingValueBoolean("_ZIVClient_Comm_EnableConnectionTriggers", true);
    AuthenticationHandler auth;
    ControlManager control;
    control.TriggerConnectionEvent(auth);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"reconnected"});
}

TEST_F(RunControlHooksTest, WithoutStartUpRunControlFindsNothing) {
    // Replaces the fakes the fixture installed, so the empty call list at the end proves that none
    // of them was reached.
    hooks.Hooks() = RunControlHooks::Defaults();
    ControlManager control;
    EXPECT_FALSE(control.IsPendingCommand());
    // With nothing pending, the result equals a default-constructed command.
    EXPECT_EQ(control.GetPendingCommand(), ControlCommand());
    bool needRelaySelect = false;
    // The result and needRelaySelect are not checked; the call only has to complete with the
    // default hooks in place.
    control.NeedToRegister(FileLocation("/d"), needRelaySelect);
    control.Registered();
    control.SaveChangedSites();
    EXPECT_FALSE(OptionsManager::The().GetFullReportNeeded());
    EXPECT_TRUE(RunControlHooks::Defaults().SelectedRelay().name.empty());
    EXPECT_TRUE(recorder.calls.empty());
}

}  // namespace
