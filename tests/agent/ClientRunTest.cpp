// The agent's main routine against the test relay: a start-up that
// registers and enters the service loop (stopped by a service-manager stop
// from the first evaluation slice), a second action site from another
// deployment, a replaced masthead whose keys still verify the stored file
// list, a failing first registration and a reset that fails before the
// loop. Each run is a child over its own storage root; the relay and the
// fixture mastheads are made once for the suite.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include <string>
#include <vector>

#include "agent/ClientWorld.h"
#include "agent/relay/InnerRelaySelector.h"
#include "agent/relay/RegistrationManager.h"
#include "crypto/masthead/TavrelCertificate.h"
#include "crypto/openssl/certificates/X509Files.h"
#include "evaluation/pacing/EvaluationManager.h"
#include "runtime/control/ControlManager.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/processes/ProcessServices.h"
#include "support/SimulatedClock.h"
#include "support/TestRelay.h"

namespace {

using clienttest::ClientWorld;
using testsupport::ReadWholeFile;

constexpr StopReason cServiceManagerStop = 15;

testsupport::TestRelay* gRelay = nullptr;
testsupport::TempDir* gFixtures = nullptr;

// The first evaluation slice of the loop asks the agent to stop, as the
// service manager's SIGTERM does.
bool StopAtTheFirstSlice(TimeInterval&, TimeInterval&) {
    ControlManager::The().SetStopRequest(cServiceManagerStop);
    return false;
}
// The child's clock: a simulated one from the real moment on, so that run
// control's waits (registration pauses, the loop's sleeps) take no time. A
// run that sleeps an hour of it without reaching a slice is stopped the way
// the first slice stops it.
constexpr uint64_t cMostSleptMilliseconds = 3600 * 1000;
SimulatedClock& ChildClock() {
    static SimulatedClock clock{Instant::Now()};
    return clock;
}
void StopAfterAnHourAsleep(uint32_t) {
    if (ChildClock().SleptMilliseconds() > cMostSleptMilliseconds)
        ControlManager::The().SetStopRequest(cServiceManagerStop);
}

// Every run trusts the relay's root, runs on the simulated clock and ends
// at the loop's first slice.
void TrustTheRelayAndStopInTheLoop() {
    static AutoX509 root = ReadX509File(FileLocation(gRelay->RootCertificate().c_str()));
    new TrustAnchorOverride(root);  // for the rest of the child's life
    new ClockOverride(ChildClock());  // likewise
    ChildClock().OnSleep(&StopAfterAnHourAsleep);
    EvaluationManager::SetSliceRunner(&StopAtTheFirstSlice);
}

std::string Fixture(const std::string& name) { return *gFixtures / (name + ".avtm"); }

void WriteFixture(const std::string& name, std::vector<std::string> args) {
    args.insert(args.end(), {"--pki", gRelay->PKIDirectory(), "--relay-url", gRelay->URL(), "--out", Fixture(name)});
    const testsupport::ProcessResult result = testsupport::RunPython("relay/mastheads.py", args);
    ASSERT_EQ(0, result.exitCode) << name << ": " << result.output;
}

class ClientRun : public testing::Test {
protected:
    static void SetUpTestSuite() {
        gRelay = new testsupport::TestRelay({clienttest::OneVersionActionSite()});
        gFixtures = new testsupport::TempDir;
        WriteFixture("second-action", {"--kind", "action", "--name", "Second", "--url", gRelay->URL("/second/actionsite")});
        const testsupport::ProcessResult resigned = testsupport::RunPython(
            "agent/resigned_masthead.py", {"--pki", gRelay->PKIDirectory(), "--relay-url", gRelay->URL(), "--name",
                                           "ActionSite", "--url", gRelay->SiteURL("ActionSite"), "--owner",
                                           "actionsite_owner", "--out", Fixture("weekly-action")});
        ASSERT_EQ(0, resigned.exitCode) << resigned.output;
    }
    static void TearDownTestSuite() {
        delete gFixtures;
        gFixtures = nullptr;
        delete gRelay;
        gRelay = nullptr;
    }

    // The agent's masthead file holds a copy of the named masthead.
    std::string Install(const std::string& mastheadFile) {
        testsupport::WriteWholeFile(installed, ReadWholeFile(mastheadFile));
        return installed;
    }
    int Run(std::string& text, const std::function<void()>& arrange = [] {}) {
        return world.Run(installed, text, [&] {
            TrustTheRelayAndStopInTheLoop();
            arrange();
        });
    }
    static size_t Position(const std::string& text, const std::string& part) {
        const size_t at = text.find(part);
        return at == std::string::npos ? std::string::npos - 1 : at;
    }
    std::string ShutdownLine(const std::string& text) const { return "Client shutdown (" + text + ")"; }

    ClientWorld world;
    std::string installed = world.Path("actionsite.avtm");
};

TEST_F(ClientRun, StartUpRegistersEntersTheLoopAndShutsDownInOrder) {
    // The setting left open: the FIPS decision reads the masthead's header
    // before anything verifies it.
    world.settings.erase("_ZIVClient_Cryptography_FipsMode");
    // The action running at the last stop is no longer in the content.
    world.globals["LastActiveActionId"] = "4242";
    Install(gRelay->MastheadFile("ActionSite"));
    std::string text;
    EXPECT_EQ(0, Run(text)) << "a service-manager stop is the exit status 0";
    EXPECT_EQ("0", world.Config().Stored(testconfig::cGlobalSection, "LastActiveActionId").value_or("none"))
        << "the interrupted action's id is cleared";
    EXPECT_EQ("Service manager stop request", text);

    const std::string log = world.LogText();
    const std::string events = world.Events();
    EXPECT_TRUE(world.Logged("FIPS mode disabled by default.")) << log;
    EXPECT_TRUE(world.Logged("Cryptographic module initialized successfully.")) << log;
    EXPECT_TRUE(world.Logged(ShutdownLine("Service manager stop request"))) << log;
    // A new agent's first computer id needs no reset: its action site was
    // never gathered.
    EXPECT_EQ(std::string::npos, log.find("Client resetting")) << log;
    EXPECT_LT(Position(events, "Adding sites in map"), Position(events, "Entering service loop")) << events;
    EXPECT_LT(Position(events, "Entering service loop"), Position(events, "Uninitialize() complete")) << events;
    EXPECT_NE(std::string::npos, events.find("Loading Inspector Libraries")) << "the engine was bound first";

    bool registered = false;
    for (const testsupport::RelayLogEntry& entry : gRelay->Log())
        registered = registered || entry.path.find("clientregister") != std::string::npos;
    EXPECT_TRUE(registered) << "the first registration went to the masthead's relay";
    EXPECT_TRUE(testsupport::PathExists(world.Data() + "/__UICache")) << "the UI was initialised";

    // The lock went with the first run: a second start runs as well.
    EXPECT_EQ(0, Run(text));
}

// Started with an empty file-creation mask (by hand, from a script, by a
// service manager set up wrongly), the agent still stores nothing that group
// or others may write: it evaluates and acts on that content as root.
TEST_F(ClientRun, StartedWithAnEmptyMaskTheAgentStoresNothingOthersCanWrite) {
    Install(gRelay->MastheadFile("ActionSite"));
    std::string text;
    EXPECT_EQ(0, Run(text, [] { umask(0); })) << text;
    ASSERT_TRUE(testsupport::PathExists(world.Data() + "/__UICache")) << "the run got as far as the UI";
    // find lists the tree on its own; links carry no permission bits of their own.
    const std::string find =
        "find " + testsupport::ShellQuote(world.Store()) + " ! -type l -perm /022 -printf '%m %p\\n'";
    const testsupport::ProcessResult open = testsupport::RunCommand(find);
    EXPECT_EQ(0, open.exitCode);
    EXPECT_EQ("", open.output) << "writable by group or others";
    const testsupport::ProcessResult all =
        testsupport::RunCommand("find " + testsupport::ShellQuote(world.Data()) + " | wc -l");
    EXPECT_GT(std::stoi(all.output), 15) << "the listing saw the stored tree";

    // The tree as a run without a mask of its own left it: the next start
    // closes it again, files replaced later keep the bits they find.
    ASSERT_EQ(0, testsupport::RunCommand("chmod -R go+w " + testsupport::ShellQuote(world.Data())).exitCode);
    EXPECT_EQ(0, Run(text)) << text;
    EXPECT_EQ("", testsupport::RunCommand(find).output) << "writable by group or others after the next start";
}

TEST_F(ClientRun, ASecondActionSiteIsDeletedAndAHardResetRunsBeforeTheLoop) {
    // Another deployment's action site left in the data directory.
    Install(Fixture("second-action"));
    std::string text;
    ASSERT_EQ(0, Run(text));
    ASSERT_FALSE(world.Logged("Old action site url mismatch"));
    ASSERT_TRUE(testsupport::PathExists(world.Data() + "/Second"));

    Install(gRelay->MastheadFile("ActionSite"));
    EXPECT_EQ(0, Run(text));
    const std::string log = world.LogText();
    const size_t mismatch = Position(log, "Old action site url mismatch, starting client reset");
    const size_t reset = log.find("Client resetting", mismatch);
    EXPECT_LT(mismatch, reset) << log;
    EXPECT_FALSE(testsupport::PathExists(world.Data() + "/Second")) << "the other deployment's site is gone";
    EXPECT_LT(reset, log.rfind(ShutdownLine("Service manager stop request"))) << log;
    const std::string events = world.Events();
    EXPECT_LT(events.rfind("Adding sites in map"), events.rfind("Entering service loop"));
}

TEST_F(ClientRun, AMastheadWhoseKeysStillVerifyTheListReplacesTheStoredOne) {
    Install(gRelay->MastheadFile("ActionSite"));
    std::string text;
    ASSERT_EQ(0, Run(text));

    Install(Fixture("weekly-action"));
    EXPECT_EQ(0, Run(text));
    const std::string all = world.LogText();
    const std::string log = all.substr(all.rfind("Starting client version"));
    const std::string events = world.Events();
    EXPECT_NE(std::string::npos, events.find("Action site masthead changed")) << events;
    EXPECT_NE(std::string::npos, events.find("Action site masthead keys are compatible")) << events;
    EXPECT_EQ(std::string::npos, log.find("Client resetting")) << log;
    EXPECT_EQ(std::string::npos, log.find("keys are not compatible")) << log;
    const std::string stored =
        testsupport::RunCommand("cat " + testsupport::ShellQuote(world.Data()) + "/*/__Local/Masthead").output;
    EXPECT_EQ(ReadWholeFile(Fixture("weekly-action")), stored);
}

TEST_F(ClientRun, AMastheadReplacementThatCannotBeWrittenStops) {
    Install(gRelay->MastheadFile("ActionSite"));
    std::string text;
    ASSERT_EQ(0, Run(text));
    // Something that is no file where the alternate copy of the masthead goes.
    const std::string alternate = world.Data() + "/ActionSite/__Local/masthead";
    testsupport::RunCommand("rm -f " + testsupport::ShellQuote(alternate) + "; mkdir -p " +
                            testsupport::ShellQuote(alternate + "/in-the-way"));

    Install(Fixture("weekly-action"));
    EXPECT_EQ(25, Run(text));
    EXPECT_EQ("Unexpected error loading sites", text);
    const std::string all = world.LogText();
    EXPECT_NE(std::string::npos, all.find(ShutdownLine(text), all.rfind("Starting client version"))) << all;
    EXPECT_NE(std::string::npos, world.Events().rfind("Uninitialize() complete"));
}

TEST_F(ClientRun, AnActionSiteThatCannotBeMadeStops) {
    Install(gRelay->MastheadFile("ActionSite"));
    // A file where the action site's directory belongs.
    testsupport::RunCommand("mkdir -p " + testsupport::ShellQuote(world.Data()));
    testsupport::WriteWholeFile(world.Data() + "/ActionSite", "in the way");
    std::string text;
    EXPECT_EQ(24, Run(text));
    EXPECT_EQ("Failed loading action site", text);
    EXPECT_TRUE(world.Logged(ShutdownLine(text))) << world.LogText();
}

TEST_F(ClientRun, AFailedFirstRegistrationStopsBeforeTheUI) {
    Install(gRelay->MastheadFile("ActionSite"));
    std::string text;
    const int reason = Run(text, [] {
        PlatformStoragePathSetup();
        OptionsManager::The().SetComputerId(0);
        InnerRelaySelector::SetRegistrationAttemptForTesting(
            [](const Stringy&, bool& refused, bool&, uint16_t, uint16_t, ClientMeasureLogger&) {
                refused = true;
                return false;
            });
        // The pause between two refused passes is where a stop ends the step.
        ChildClock().OnSleep([](uint32_t) { ControlManager::The().SetStopRequest(2); });
    });
    EXPECT_EQ(2, reason);
    EXPECT_EQ("Initial registration failure", text);
    EXPECT_TRUE(world.Logged(ShutdownLine("Initial registration failure"))) << world.LogText();
    const std::string events = world.Events();
    EXPECT_NE(std::string::npos, events.find("Uninitialize() complete"));
    EXPECT_EQ(std::string::npos, events.find("Entering service loop"));
    EXPECT_FALSE(testsupport::PathExists(world.Data() + "/__UICache")) << "the UI never started";
}

// The end of the run: the loop's first slice stores a clock shift nobody
// would compute, so that only a store after it replaces the value. With
// gRefuseNewShift set, the file layer then throws what no file error is (as
// a shortage of memory does) when a replacement would store another shift.
constexpr int64_t cMarkedShiftSeconds = 777777;
bool gRefuseNewShift = false;
int RefuseANewShift(const char* from, const char* to) {
    const std::string text = testsupport::ReadWholeFile(from);
    const size_t at = text.find("LastKnownClockShift");
    if (at != std::string::npos) {
        const std::string line = text.substr(at, text.find('\n', at) - at);
        if (line.find(std::to_string(cMarkedShiftSeconds)) == std::string::npos)
            throw std::runtime_error("refused by the test");
    }
    return FileSystemCalls::Real().Rename(from, to);
}
bool MarkTheShiftAndStop(TimeInterval&, TimeInterval&) {
    OptionsManager::The().SetLastKnownClockShift(TimeInterval::Seconds(cMarkedShiftSeconds));
    if (gRefuseNewShift) FileSystemCalls::The().Rename = &RefuseANewShift;
    ControlManager::The().SetStopRequest(cServiceManagerStop);
    return false;
}

// The lines of text that contain part, in order.
std::vector<std::string> LinesWith(const std::string& text, const std::vector<std::string>& parts) {
    std::vector<std::string> found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        for (const std::string& part : parts)
            if (line.find(part) != std::string::npos) found.push_back(part);
        start = end + 1;
    }
    return found;
}

TEST_F(ClientRun, TheEndOfTheRunStoresTheClockShiftAndSaysSoAfterTheShutdown) {
    Install(gRelay->MastheadFile("ActionSite"));
    gRefuseNewShift = false;
    std::string text;
    EXPECT_EQ(0, Run(text, [] { EvaluationManager::SetSliceRunner(&MarkTheShiftAndStop); }));
    EXPECT_TRUE(world.Logged(ShutdownLine("Service manager stop request"))) << world.LogText();

    // The registration manager's work, then the report manager's line, after
    // the release steps, each once, and nothing of them before.
    const std::string events = world.Events();
    const std::vector<std::string> order = {"Entering service loop", "Uninitialize() complete",
                                            "DebugMessage (RegistrationManager destructor)",
                                            "DebugMessage (ReportManager destructor)"};
    EXPECT_EQ(order, LinesWith(events, order)) << events;
    EXPECT_EQ(events.rfind("DebugMessage ("), events.find("DebugMessage (ReportManager destructor)"))
        << "the report manager's line is the last debug event: " << events;

    // The stored shift is the one computed at the end (the relay's clock is
    // this machine's: a few seconds at most), not the marked one.
    const std::string stored = world.Config().Stored(testconfig::cGlobalSection, "LastKnownClockShift").value_or("none");
    ASSERT_NE(std::to_string(cMarkedShiftSeconds), stored) << "the end of the run stored nothing";
    const int64_t seconds = static_cast<int64_t>(std::stoull(stored));
    EXPECT_LE(std::llabs(seconds), 5) << stored;
}

TEST_F(ClientRun, AClockShiftTheEndOfTheRunCannotStoreIsLoggedAndTheRunEndsAsUsual) {
    Install(gRelay->MastheadFile("ActionSite"));
    gRefuseNewShift = true;
    std::string text;
    const int status = Run(text, [] { EvaluationManager::SetSliceRunner(&MarkTheShiftAndStop); });
    gRefuseNewShift = false;
    EXPECT_EQ(0, status) << "no std::terminate: the stop reason is the exit status";
    EXPECT_EQ("Service manager stop request", text);

    const std::string log = world.LogText();
    const std::vector<std::string> order = {ShutdownLine("Service manager stop request"),
                                            "RegistrationManager: clock shift not stored at the end of the run: refused by the test"};
    EXPECT_EQ(order, LinesWith(log, order)) << log;
    const std::string events = world.Events();
    const std::vector<std::string> lines = {"DebugMessage (RegistrationManager destructor)",
                                            "DebugMessage (ReportManager destructor)"};
    EXPECT_EQ(lines, LinesWith(events, lines)) << events;
    EXPECT_EQ(std::to_string(cMarkedShiftSeconds),
              world.Config().Stored(testconfig::cGlobalSection, "LastKnownClockShift").value_or("none"));
}

// The masthead is spoilt while the first registration runs, so the pending
// reset cannot make the action site again.
std::string* gSpoilMasthead = nullptr;
bool SpoilTheMastheadAndRefuse(const Stringy&, bool& refused, bool&, uint16_t, uint16_t, ClientMeasureLogger&) {
    testsupport::WriteWholeFile(*gSpoilMasthead, "no masthead any more\n");
    refused = true;
    return false;
}

TEST_F(ClientRun, AResetThatCannotMakeTheActionSiteStopsBeforeTheLoop) {
    Install(gRelay->MastheadFile("ActionSite"));
    gSpoilMasthead = &installed;
    std::string text;
    const int reason = Run(text, [] {
        PlatformStoragePathSetup();
        // A known computer id: refused registrations let the agent go on unregistered.
        OptionsManager::The().SetComputerId(31);
        ControlManager::The().SetSoftClientResetPending();
        InnerRelaySelector::SetRegistrationAttemptForTesting(&SpoilTheMastheadAndRefuse);
    });
    EXPECT_EQ(3, reason);
    EXPECT_EQ("Initial reset failure", text);
    EXPECT_TRUE(world.Logged("Client resetting"));
    EXPECT_TRUE(world.Logged(ShutdownLine("Initial reset failure"))) << world.LogText();
    EXPECT_EQ(std::string::npos, world.Events().find("Entering service loop"));
}

}  // namespace
